# A long load in plain sight: with a 2 GB file (sparse, all zero records) "Reading file data" shows while
# the file is read, not only once it is loaded, and a termination during the load ends the run within a
# second, status 143, the terminal given back and the file untouched.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

cd "$E2E_WORK" || exit 1
truncate -s 2G BIG.NME || e2e_fail "cannot make a sparse file here"
before="$(stat -c '%s %Y' BIG.NME)"
tty_of_pane() { e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

e2e_start BIG.NME
e2e_wait_for_text "Reading file data" 5
pid="$(e2e_program_pid)"
[ -n "$pid" ] || e2e_fail "no program in the pane"
e2e_screen | grep -qF "ASSIGNED" && e2e_fail "the load ended before it could be seen"
sleep 0.3
[ "$(e2e_process_state "$pid")" == R ] || [ "$(e2e_process_state "$pid")" == S ] || e2e_fail "not loading"
started="$(now_ms)"
kill -TERM "$pid"
while [ -n "$(e2e_process_state "$pid")" ] && [ "$(e2e_process_state "$pid")" != Z ]; do
  sleep 0.02
  [ $(($(now_ms) - started)) -gt 5000 ] && e2e_fail "the load went on for 5 s after SIGTERM"
done
took=$(($(now_ms) - started))
[ "$took" -le 1000 ] || e2e_fail "the run took $took ms to end after SIGTERM"
e2e_expect_eq "exit status after SIGTERM during the load" 143 "$(e2e_wait_for_exit)"
stty -a < "$(tty_of_pane)" | grep -qw icanon || e2e_fail "the terminal is left raw"
e2e_expect_eq "the file" "$before" "$(stat -c '%s %Y' BIG.NME)"
echo "ended $took ms after SIGTERM"
e2e_pass
