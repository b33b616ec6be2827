# Front door: `make run` and `make test` do all the set-up a fresh checkout needs.
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX   ?= /usr/local
DESTDIR  ?=
FILES    ?=
RELEASE  := build/release
TESTING  := build/test
SCRATCH  := build/scratch
# The one generator rule of every build directory here: Ninja where it is installed (it compiles a target's
# files while the libraries it links are still being built), else Makefiles. A directory keeps the generator
# it was made with.
GENERATOR = $(shell if [ -f $(1)/CMakeCache.txt ]; then grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$$' $(1)/CMakeCache.txt && echo -G Ninja; elif command -v ninja >/dev/null; then echo -G Ninja; fi)

.PHONY: all build run test install install-strip clean bench fuzz deb

all: build

build:
	@bash scripts/ensure-deps.sh $(DEPS_CHECK)
	cmake -S . -B $(RELEASE) $(call GENERATOR,$(RELEASE)) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(RELEASE) -j $(JOBS) --target tolvex nme

# With no FILES, run on a scratch copy of the shipped samples so they stay pristine.
run: build
ifeq ($(strip $(FILES)),)
	rm -rf $(SCRATCH) && mkdir -p $(SCRATCH) && cp examples/*.NME $(SCRATCH)/
	$(RELEASE)/tolvex $(SCRATCH)/CHANNELS.NME $(SCRATCH)/OTHERBBS.NME
else
	$(RELEASE)/tolvex $(FILES)
endif

test:
	@bash scripts/ensure-deps.sh --tests
	cmake -S . -B $(TESTING) $(call GENERATOR,$(TESTING)) -DCMAKE_BUILD_TYPE=Debug -DTOLVEX_TESTS=ON -DTOLVEX_WERROR=ON \
	      -DTOLVEX_SANITIZE=ON >/dev/null
	cmake --build $(TESTING) -j $(JOBS)
	cd $(TESTING) && ctest --output-on-failure -j $(JOBS)

# Release build of the benchmarks, then every figure in one table (see docs/performance.md).
bench:
	@bash scripts/ensure-deps.sh --bench
	cmake -S . -B build/bench $(call GENERATOR,build/bench) -DCMAKE_BUILD_TYPE=Release -DTOLVEX_BENCH=ON >/dev/null
	cmake --build build/bench -j $(JOBS) --target tolvex nme tolvex_bench tolvex_floor_screen tolvex_floor_physical tolvex_spawn tolvex_timer
	python3 bench/run_bench.py --build build/bench

# libFuzzer builds (clang) of the fuzz targets, each run for FUZZ_SECONDS at once, in parallel, on a working
# copy of its saved corpus: new inputs and any crash stay under build/fuzz, fuzz/corpus/ is only read.
# A target whose memory grows past FUZZ_RSS_MB fails as out of memory, with the input that took it there.
FUZZ         := build/fuzz
FUZZ_SECONDS ?= 60
FUZZ_RSS_MB  ?= 512
FUZZ_TARGETS := loader number_field record_store editor nme_args terminal_input nme_list terminal_description terminal_keys utf8

fuzz:
	@bash scripts/ensure-deps.sh --fuzz
	cmake -S . -B $(FUZZ) $(call GENERATOR,$(FUZZ)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTOLVEX_FUZZ=ON \
	      -DTOLVEX_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
	cmake --build $(FUZZ) -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	@pids=""; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ)/corpus/$$t $(FUZZ)/artifacts/$$t; \
	  $(FUZZ)/$${t}_fuzz $(FUZZ)/corpus/$$t fuzz/corpus/$$t -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=$(FUZZ_RSS_MB) \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ)/artifacts/$$t/ >$(FUZZ)/$$t.log 2>&1 & pids="$$pids $$!"; \
	done; status=0; failed=""; set -- $(FUZZ_TARGETS); for p in $$pids; do \
	  wait $$p || { status=1; failed="$$failed $$1"; }; shift; \
	done; \
	for t in $(FUZZ_TARGETS); do \
	  stats=$$(awk '/stat::number_of_executed_units/ {runs = $$2} /stat::peak_rss_mb/ {rss = $$2} \
	    END {if (runs != "") printf "%s runs, peak RSS %s MB", runs, rss}' $(FUZZ)/$$t.log); \
	  case " $$failed " in *" $$t "*) stats="FAILED ($${stats:-no figures}), see $(FUZZ)/$$t.log";; esac; \
	  printf '%-22s %s\n' $$t "$$stats"; \
	done; exit $$status

# The Debian package tolvex (both programs, both man pages), built from a copy of the tree in build/deb so
# that what dpkg-buildpackage leaves beside the source stays under build/; lintian then looks it over.
DEB := build/deb

deb:
	@bash scripts/ensure-deps.sh --deb
	rm -rf $(DEB) && mkdir -p $(DEB)/tolvex
	tar --exclude=./build --exclude=./.git -cf - . | tar -xf - -C $(DEB)/tolvex
	cd $(DEB)/tolvex && dpkg-buildpackage -us -uc -b -J$(JOBS)
	lintian --fail-on error $(DEB)/*.deb
	@ls $(DEB)/*.deb

# Installing builds what is not built yet, but never installs system packages: the build it asks for only
# says what is missing (the variable holds for the prerequisite too).
install install-strip: DEPS_CHECK := --check

install: build
	DESTDIR=$(DESTDIR) cmake --install $(RELEASE) --prefix $(PREFIX)

install-strip: build
	DESTDIR=$(DESTDIR) cmake --install $(RELEASE) --prefix $(PREFIX) --strip

clean:
	rm -rf build
