# Front door: `make run` and `make test` do all the set-up a fresh checkout needs.
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX   ?= /usr/local
DESTDIR  ?=
FILES    ?=
RELEASE  := build/release
TESTING  := build/test
SCRATCH  := build/scratch

.PHONY: all build run test install clean

all: build

build:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(RELEASE) -j $(JOBS) --target tolvex

# With no FILES, run on a scratch copy of the shipped samples so they stay pristine.
run: build
ifeq ($(strip $(FILES)),)
	rm -rf $(SCRATCH) && mkdir -p $(SCRATCH) && cp examples/*.NME $(SCRATCH)/
	$(RELEASE)/tolvex $(SCRATCH)/CHANNELS.NME $(SCRATCH)/OTHERBBS.NME
else
	$(RELEASE)/tolvex $(FILES)
endif

test:
	cmake -S . -B $(TESTING) -DCMAKE_BUILD_TYPE=Debug -DTOLVEX_TESTS=ON -DTOLVEX_WERROR=ON -DTOLVEX_SANITIZE=ON >/dev/null
	cmake --build $(TESTING) -j $(JOBS)
	cd $(TESTING) && ctest --output-on-failure -j $(JOBS)

install: build
	DESTDIR=$(DESTDIR) cmake --install $(RELEASE) --prefix $(PREFIX)

clean:
	rm -rf build
