#!/usr/bin/env bash
# Writes a program's manual page from its --help, gzipped without a time stamp, so that the page
# says what the program says and the same program makes the same file.
#
#   manpage.sh PROGRAM NAME SUMMARY OUTPUT [SEE_ALSO...]
#
# NAME is the program's installed name; it stands for PROGRAM's path wherever the help names the
# program by the path it was started with. The help goes into the page's DESCRIPTION as written
# (no filling, no hyphenation), so that the page shows exactly the lines of --help; the footer
# carries the release that --version prints.
set -euo pipefail
if [[ $# -lt 4 ]]; then
  echo "usage: manpage.sh PROGRAM NAME SUMMARY OUTPUT [SEE_ALSO...]" >&2
  exit 2
fi
program=$1 name=$2 summary=$3 output=$4
shift 4

help=$("$program" --help)
help=${help//"$program"/"$name"}
version=$("$program" --version)
release=${version##* }

# roff reads a backslash as an escape, a '.' or "'" at the start of a line as a request, an
# empty line as a paragraph break, and '-' as a hyphen rather than the minus of an option.
as_roff() {
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/" -e 's/^$/.sp/'
}

{
  printf '.TH %s 1 "" "virno-pdv %s" "User Commands"\n' "${name^^}" "$release"
  printf '.SH NAME\n%s \\- %s\n' "$(as_roff <<<"$name")" "$(as_roff <<<"$summary")"
  printf '.SH DESCRIPTION\n.nf\n'
  as_roff <<<"$help"
  printf '.fi\n'
  if [[ $# -gt 0 ]]; then
    printf '.SH SEE ALSO\n'
    see_also=()
    for page in "$@"; do see_also+=("\\fB$(as_roff <<<"$page")\\fR(1)"); done
    (IFS=,; printf '%s\n' "${see_also[*]}") | sed 's/,/, /g'
  fi
} | gzip -9n >"$output.tmp"
mv "$output.tmp" "$output"
