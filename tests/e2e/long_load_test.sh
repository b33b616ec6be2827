# A long load in plain sight: with a file of 67 million unassigned records that loading cannot pass over
# in runs (each begins with a zero byte and holds other bytes after it, so no run of zero bytes or hole
# spans them; past the table they are counted eight at a time, so it takes this many for a load that
# lasts) "Reading file data" shows while the file is read, not only once it is loaded, and a termination
# during the load ends the run at once, the program dying of the signal, the terminal given back and the
# file untouched. "At once" is counted in bytes, not seconds, so that a busy machine cannot stretch it:
# after the signal the load reads less than it had read before it (the program looks at its signals every
# few milliseconds of the load, and by the signal it has been reading for a good while).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

term_during_load() {
  local before size pid read_at_message read_at_term read_at_end waited=0
  printf '\0\001\001\001\001\001\001\001\001\001\001' >BIG.NME || e2e_fail "cannot make the file here"
  for _ in $(seq 26); do cat BIG.NME BIG.NME >BIG.TWO && mv BIG.TWO BIG.NME || e2e_fail "cannot make the file"; done
  before="$(stat -c '%s %Y' BIG.NME)"
  size="$(stat -c %s BIG.NME)"
  E2E_EXACT=1 e2e_start BIG.NME
  e2e_wait_for_text "Reading file data"
  pid="$(e2e_program_pid)"
  [ -n "$pid" ] || e2e_fail "no program in the pane"
  # The load is under way: 16 megabytes of the file read since the message showed.
  read_at_message="$(e2e_bytes_read "$pid")"
  until read_at_term="$(e2e_bytes_read "$pid")" && [ "$read_at_term" -gt $((read_at_message + 16777216)) ]; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -ge 500 ] && e2e_fail "the file is not being read"
  done
  e2e_screen | grep -qF "ASSIGNED" && e2e_fail "the load ended before it could be seen"
  [ "$(e2e_process_state "$pid")" == R ] || [ "$(e2e_process_state "$pid")" == S ] || e2e_fail "not loading"
  kill -TERM "$pid"
  e2e_expect_eq "the end after SIGTERM during the load" "signal 15" "$(e2e_wait_for_ending)"
  read_at_end="$(e2e_bytes_read_at_end)"
  [ "$read_at_end" -lt "$size" ] || e2e_fail "the load went on to the end of the file after SIGTERM"
  [ $((read_at_end - read_at_term)) -lt "$read_at_term" ] ||
    e2e_fail "the load went on after SIGTERM: $((read_at_end - read_at_term)) bytes read after it, $read_at_term before"
  e2e_expect_cooked "after SIGTERM during the load"
  e2e_expect_eq "the file" "$before" "$(stat -c '%s %Y' BIG.NME)"
  echo "$((read_at_end - read_at_term)) bytes read after SIGTERM, $read_at_term before"
}

e2e_section term_during_load
e2e_run
