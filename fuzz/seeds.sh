#!/bin/sh
# Gathers the seed corpus of every fuzz target from the tests' and the project's own files:
#   fuzz/seeds.sh BUILD OUT     (BUILD: a built tree with bin/ and share/rylzo; OUT: made)
# Each target gets OUT/TARGET/ (the folder names of fuzz/jobs.h), and the kept crash inputs
# of tests/fixtures/fuzz/TARGET are added to it.
set -eu
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
bin=$build/bin
share=$build/share/rylzo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in document format metrics metrics-decode pagedump render cnf lsr fontmap translation; do
  mkdir -p "$out/$t"
  if [ -d "$src/tests/fixtures/fuzz/$t" ]; then cp "$src/tests/fixtures/fuzz/$t"/* "$out/$t/" 2>/dev/null || true; fi
done

# Documents: the examples and plain's own files for plain; the macro files, marked '*',
# for the initialising variant.
for f in "$src"/examples/*.ryl "$src"/docs/*.ryl; do [ -f "$f" ] && cp "$f" "$out/document/"; done
for f in "$src"/share/rylzo/ryl/*.ryl; do
  [ -f "$f" ] || continue
  { printf '*'; cat "$f"; } > "$out/document/ini-$(basename "$f")"
done

# The manual's examples: "ryl" pieces for plain with its ending after them, "ryl ini"
# pieces for the initialising variant with braces and the parameter character set first.
python3 - "$src" "$out/document" <<'PY'
import os, re, sys
src, out = sys.argv[1], sys.argv[2]
ini = "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6\n"
names = [os.path.join(src, "README.md")]
docs = os.path.join(src, "docs")
if os.path.isdir(docs):
    names += [os.path.join(docs, n) for n in sorted(os.listdir(docs)) if n.endswith(".md")]
for name in names:
    text = open(name, encoding="utf-8").read()
    for k, m in enumerate(re.finditer(r"^```ryl( ini)?[^\n]*\n(.*?)^```", text, re.S | re.M)):
        body = ("*" + ini + m.group(2) + "\\stop\n") if m.group(1) else (m.group(2) + "\\bye\n")
        base = os.path.splitext(os.path.basename(name))[0]
        with open(os.path.join(out, "%s-%d.ryl" % (base, k)), "w", encoding="utf-8") as f:
            f.write(body)
PY
# Documents from the grammar of the fuzzing driver, for the initialising variant.
python3 - "$src/tools/xryl-fuzz.py" "$out/document" <<'PY'
import importlib.util, os, random, sys
spec = importlib.util.spec_from_file_location("xrylfuzzdriver", sys.argv[1])
mod = importlib.util.module_from_spec(spec)
spec.loader.exec_module(mod)
for seed in range(40):
    doc = mod.Gen(random.Random(seed)).document()
    with open(os.path.join(sys.argv[2], "grammar-%d.ryl" % seed), "wb") as f:
        f.write(b"*" + doc)
PY

# A dictionary for the document target: every primitive's name, and the keywords.
python3 - "$src/src/strings/pooltable.def" "$out/document.dict" <<'PY'
import re, sys
words = []
for line in open(sys.argv[1], encoding="utf-8"):
    m = re.match(r'X\((s_prim_\w+|s_kw_\w+), "([^"\\]*)"\)', line)
    if m:
        words.append(("\\" if m.group(1).startswith("s_prim_") else "") + m.group(2))
with open(sys.argv[2], "w", encoding="utf-8") as f:
    for w in words:
        f.write('"%s"\n' % w.replace("\\", "\\\\"))
PY

# Metric files: the test fonts compiled from their descriptions, and plain's faces.
for f in "$src"/tests/fixtures/fonts/*.txt; do
  "$bin/xryl-metrics" compile "$f" "$out/metrics/$(basename "$f" .txt).gly" >/dev/null
done
for f in "$share"/fonts/*.gly "$share"/fonts/plain/*.gly; do [ -f "$f" ] && cp "$f" "$out/metrics/"; done
cp "$out/metrics/"* "$out/metrics-decode/"

# Formats: plain, and a small one dumped from a few definitions.
cp "$share/quelm/plain.xfmt" "$out/format/"
printf '%s\n' '\categorycode`\{=1 \categorycode`\}=2 \categorycode`\#=6' \
  '\def\bye{\endpar\stop}\integer7=42 \font\f=xrtext \f \hyphenation{ta-ble}' \
  '\patterns{1na 1ta}\dumpformat' > "$work/small.ryl"
(cd "$work" && "$bin/xiniryl" -interaction=batchmode small >/dev/null 2>&1) || true
[ -f "$work/small.xfmt" ] && cp "$work/small.xfmt" "$out/format/"

# Page files: the example and a plain document run through the engine.
(cd "$work" && "$bin/xiniryl" -interaction=batchmode "$src/examples/hello" >/dev/null 2>&1) || true
[ -f "$work/hello.dvi" ] && cp "$work/hello.dvi" "$out/pagedump/"
printf '%s\n' 'Some text, \it italic \bf bold.\footnote{*}{A note.} $x^2$' '\newpage More.\bye' > "$work/plaindoc.ryl"
(cd "$work" && "$bin/xvirryl" -interaction=batchmode plaindoc >/dev/null 2>&1) || true
[ -f "$work/plaindoc.dvi" ] && cp "$work/plaindoc.dvi" "$out/pagedump/"
cp "$out/pagedump/"* "$out/render/" 2>/dev/null || true

# The configuration, a listing of the runtime tree, font-name maps and translation files.
cp "$src/share/rylzo/quelm/rylzo.cnf" "$out/cnf/"
(cd "$share" && ls -R . > "$out/lsr/ls-R") || true
printf '%s\n' '% a map' 'realname alias' 'other.ttf:1 face' 'include other.map' '@c comment' 'lonely' > "$out/fontmap/map"
printf '%s\n' '% codes' '0x41 0x61' '65 97 % a comment' '0x80' '200 201' > "$out/translation/xlt"
for f in $(find "$src/share" "$src/tests" -name '*.xlt' -o -name '*.map' 2>/dev/null); do
  case "$f" in *.xlt) cp "$f" "$out/translation/" ;; *.map) cp "$f" "$out/fontmap/" ;; esac
done
echo "$out"
