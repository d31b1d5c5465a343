#!/bin/sh
# Converts a corpus of real code from Debian and npm packages with
# larkspire-cli and judges every converted file with the language's own tools
# (GCC's preprocessor, acorn and node --check, php -l and token_get_all,
# ruby -c and Ripper, expat and xmllint, an HTML parser, CSS and Pascal
# tokenizers). Prints per language: files, files broken (rejected by the tool
# or with a changed token stream), comments in the originals and comments
# left in the copies. The broken files, each with its first token difference
# and a few lines around it, are listed in WORK/report/.
#
#   bench/lexing_corpus/run.sh [--work DIR] [--scale F] [--only LANGS] [--no-install] CLI [OPTION...]
#
# CLI is the larkspire-cli to measure; each OPTION is passed to its convert
# run. --scale multiplies the number of files per source folder (0.1 for a
# quick look); --only takes a comma-separated list of c, js, php, ruby, xml,
# html, css, pascal. The corpus, copies and report stay in WORK (default
# /tmp/larkspire-lexing-corpus).
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
work=/tmp/larkspire-lexing-corpus
scale=1
only=""
install=1
while [ $# -gt 0 ]; do
  case "$1" in
    --work) work="$2"; shift 2 ;;
    --scale) scale="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --no-install) install=0; shift ;;
    --help|-h) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    --) shift; break ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -lt 1 ]; then
  echo "usage: $0 [--work DIR] [--scale F] [--only LANGS] [--no-install] CLI [OPTION...]" >&2
  exit 2
fi
case "$1" in
  /*) cli="$1" ;;
  *) cli="$(pwd)/$1" ;;
esac
shift
if [ ! -x "$cli" ]; then
  echo "larkspire-cli not found at $cli" >&2
  exit 2
fi

# The judges, and the packages whose files make up the corpus.
packages="python3 cpp php-cli ruby libxml2-utils fpc-source lazarus-src
  docbook-xml docbook-xsl docbook-xsl-doc-html libxml2-doc libgtk-3-dev libcurl4-doc wx3.2-examples
  php-twig php-monolog php-guzzlehttp-psr7 php-parser php-league-commonmark php-symfony-console
  php-symfony-yaml php-symfony-finder php-symfony-http-foundation php-phpseclib3 php-tcpdf php-getid3
  php-doctrine-dbal php-composer-semver php-pear
  ruby-rack ruby-thor ruby-rouge ruby-kramdown ruby-activesupport ruby-rspec-core ruby-sinatra"
if [ "$install" -eq 1 ]; then
  missing=""
  for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  # Node.js may come from elsewhere than Debian, with its own npm.
  command -v node >/dev/null 2>&1 || missing="$missing nodejs"
  command -v npm >/dev/null 2>&1 || missing="$missing npm"
  if [ -n "$missing" ]; then
    echo "Installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
  fi
  if [ ! -d "$here/node_modules/acorn" ] || [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --silent)
  fi
fi

rm -rf "$work/corpus"
mkdir -p "$work"
only_arg=""
[ -n "$only" ] && only_arg="--only=$only"
python3 "$here/corpus.py" "$work/corpus" --scale "$scale" $only_arg

rm -rf "$work/out" "$work/times" "$work/report"
mkdir -p "$work/out" "$work/times" "$work/report"
for dir in "$work"/corpus/*/; do
  lang="$(basename "$dir")"
  # The two-pass run (check, then convert) the user makes; wall-clock seconds.
  start=$(date +%s.%N)
  status=0
  "$cli" convert "$dir" "$work/out/$lang" --yes --csv "$work/report/$lang.csv" "$@" \
    >"$work/report/$lang-convert.log" 2>&1 || status=$?
  if [ "$status" -eq 2 ]; then
    cat "$work/report/$lang-convert.log" >&2
    exit 2
  elif [ "$status" -ne 0 ]; then
    echo "larkspire-cli convert failed for $lang with status $status (see $work/report/$lang-convert.log)" >&2
  fi
  end=$(date +%s.%N)
  echo "$start $end" | awk '{ printf "%.1f\n", $2 - $1 }' >"$work/times/$lang"
done

python3 "$here/judge.py" "$work" $only_arg
echo "report: $work/report/ (LANG-broken.txt: each broken file with its first token difference)"
