# A long load in plain sight: with a file of 67 million unassigned records (each begins with a zero byte
# and holds other bytes after it, so no run of zero bytes or hole spans them; past the table they are
# counted eight at a time, so it takes this many for a load that lasts) "Reading file data" shows while the
# file is read, not only once it is loaded, and a
# termination during the load ends the run within a second, the program dying of the signal, the terminal
# given back and the file untouched.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

term_during_load() {
  local before pid read_at_message waited=0 started took
  printf '\0\001\001\001\001\001\001\001\001\001\001' >BIG.NME || e2e_fail "cannot make the file here"
  for _ in $(seq 26); do cat BIG.NME BIG.NME >BIG.TWO && mv BIG.TWO BIG.NME || e2e_fail "cannot make the file"; done
  before="$(stat -c '%s %Y' BIG.NME)"
  E2E_EXACT=1 e2e_start BIG.NME
  e2e_wait_for_text "Reading file data" 5
  pid="$(e2e_program_pid)"
  [ -n "$pid" ] || e2e_fail "no program in the pane"
  # The load is under way: a megabyte of the file read since the message showed.
  read_at_message="$(e2e_bytes_read "$pid")"
  until [ "$(e2e_bytes_read "$pid")" -gt $((read_at_message + 1048576)) ]; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge 500 ] && e2e_fail "the file is not being read"
  done
  e2e_screen | grep -qF "ASSIGNED" && e2e_fail "the load ended before it could be seen"
  [ "$(e2e_process_state "$pid")" == R ] || [ "$(e2e_process_state "$pid")" == S ] || e2e_fail "not loading"
  started="$(now_ms)"
  kill -TERM "$pid"
  e2e_wait_for_end "$pid" "after SIGTERM during the load"
  took=$(($(now_ms) - started))
  [ "$took" -le 1000 ] || e2e_fail "the run took $took ms to end after SIGTERM"
  e2e_expect_eq "the end after SIGTERM during the load" "signal 15" "$(e2e_wait_for_ending)"
  e2e_expect_cooked "after SIGTERM during the load"
  e2e_expect_eq "the file" "$before" "$(stat -c '%s %Y' BIG.NME)"
  echo "ended $took ms after SIGTERM"
}

e2e_section term_during_load
e2e_run
