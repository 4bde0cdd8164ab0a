# Sourced by every instruction counter after its `set -eu`: when
# KRT_BENCH_RESULTS names a folder, the counter's figures also go to
# $KRT_BENCH_RESULTS/instructions-<counter>.tsv as rows the summary of
# `make bench` reads (format in bench/bench_results.h); otherwise nothing is
# written. The file is started anew here.
instructions_file=
if [ -n "${KRT_BENCH_RESULTS:-}" ]; then
  instructions_file=$KRT_BENCH_RESULTS/instructions-$(basename "$0" .sh | sed 's/-instructions$//').tsv
  printf '# counter: %s\n' "$(basename "$0")" >"$instructions_file"
fi

# instructions_row KEY CASE OURS PEER: one operation's instructions, ours and
# the peer's, for the case CASE of the summary's row KEY.
instructions_row() {
  [ -z "$instructions_file" ] || printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >>"$instructions_file"
}
