#!/usr/bin/env python3
"""Whole-document benchmark: pages per second, peak memory and growth with length.

Typesets the benchmark text (gentext.py with 84, 840 and 8450 paragraphs, about 10, 100
and 1000 pages) on A4 with 1in margins, DejaVu Serif at 10pt on 12pt baselines,
justified, 15pt paragraph indent, hyphenated, the page number at the foot, through a
minimal output routine. Two variants are timed: the initialising variant with
hyphenation patterns of our own made for the generated syllables, and the format plain
with the English patterns it took from the installed dictionary (skipped, with a line,
when plain has none). Each size runs five times as a whole process under /usr/bin/time -v; the median
wall time, the median processor time (user and system, which a busy machine disturbs
less) and the median peak resident memory are reported. The processor time from 100 to
1000 pages must grow at most 10.5 times (linear growth); the script exits 1 otherwise.

    python3 bench/pages.py [--build DIR] [--gentext FILE] [--runs N]
                           [--variant syllables|english|both]

Run it by hand on a Release build (the default folder is build/ at the top of the tree).
"""
import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = [(84, "10"), (840, "100"), (8450, "1000")]
GROWTH_LIMIT = 10.5

# Hyphenation patterns of our own for the generated words, which are built from syllables:
# a break is allowed before every consonant that is followed by a vowel.
PATTERNS = " ".join("1" + c + v for c in "bcdfghjklmnpqrstvwxz" for v in "aeiouy")

# The document around the text: the hyphenation settings (the hyphen character is given
# before the font is loaded), the page, the font and the output routine. The text area is
# A4 less 1in all round; the page number sits 24pt below it, in the margin.
PREAMBLE = r"""\categorycode`\{=1 \categorycode`\}=2 \categorycode`\#=6
\defaulthyphencharacter=`\- \minlefthyphenfragment=2 \minrighthyphenfragment=3
\hyphenbreakpenalty=50 \patterns{%PATTERNS%}
\font\rm=DejaVuSerif at 10pt \rm
\linewidth=210mm \advance\linewidth by -2in
\pageheight=297mm \advance\pageheight by -2in
\pagemaxdepth=2pt \pagetopglue=10pt
\baselinedistanceglue=12pt \paragraphindent=15pt \paragraphglue=0pt plus 1pt
\lastlinefillglue=0pt plus 1fil
\firstpasstolerance=200 \secondpasstolerance=2000 \finalpassstretch=20pt
\hboxbadnesslimit=1000 \vboxbadnesslimit=10000
\integerdef\pagenumber=0 \pagenumber=1
\outputroutinetokens={\shipout\vbox{\box255 \vskip 24pt
  \hbox to\linewidth{\hfil\number\pagenumber\hfil}}\global\advance\pagenumber by 1 }
"""

# The same document in plain, hyphenated by its English patterns (\\uselanguage sets their
# minima, 2 and 3); plain gives the category codes.
PREAMBLE_ENGLISH = PREAMBLE.replace(
    "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6\n", "").replace(
    "\\defaulthyphencharacter=`\\- \\minlefthyphenfragment=2 \\minrighthyphenfragment=3\n"
    "\\hyphenbreakpenalty=50 \\patterns{%PATTERNS%}\n",
    "\\defaulthyphencharacter=`\\- \\uselanguage{english} \\hyphenbreakpenalty=50\n")


def find_gentext(given):
    if given:
        return given
    for up in ("..", os.path.join("..", "..")):
        cand = os.path.normpath(os.path.join(ROOT, up, "shared", "bench", "gentext.py"))
        if os.path.exists(cand):
            return cand
    sys.exit("pages.py: gentext.py not found; give it with --gentext FILE")


def cpu_of_children():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def run_once(engine, work, name):
    """One whole run: (wall seconds, processor seconds, peak resident kilobytes, pages)."""
    cpu0 = cpu_of_children()
    start = time.perf_counter()
    proc = subprocess.run(
        ["/usr/bin/time", "-v", engine, "-interaction=batchmode", name],
        cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    cpu = cpu_of_children() - cpu0
    m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", proc.stderr)
    rss = int(m.group(1)) if m else 0
    with open(os.path.join(work, name + ".log"), errors="replace") as f:
        log = f.read()
    p = re.search(r"Output written on \S+ \((\d+) pages?", log)
    if proc.returncode != 0 or not p:
        sys.exit("pages.py: the run of %s failed (status %d); see %s.log in %s"
                 % (name, proc.returncode, name, work))
    return wall, cpu, rss, int(p.group(1))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--gentext")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--variant", choices=["syllables", "english", "both"], default="both")
    args = ap.parse_args()
    bindir = os.path.join(os.path.abspath(args.build), "bin")
    if not os.path.exists(os.path.join(bindir, "xiniryl")):
        sys.exit("pages.py: no engine in %s; build the project first" % bindir)
    gentext = find_gentext(args.gentext)
    variants = []
    if args.variant in ("syllables", "both"):
        variants.append(("syllables", "xiniryl", PREAMBLE.replace("%PATTERNS%", PATTERNS)))
    if args.variant in ("english", "both"):
        plainlog = os.path.join(os.path.abspath(args.build), "formats", "plain.log")
        with open(plainlog, errors="replace") as f:
            has_english = "english (language 0" in f.read().replace("\n", "")
        if has_english:
            variants.append(("english", "xvirryl", PREAMBLE_ENGLISH))
        else:
            print("english: skipped, plain has no English patterns (install hyphen-en-us)")

    work = tempfile.mkdtemp(prefix="xryl-pages-")
    env_cache = os.path.join(work, "cache")
    os.environ["XDG_CACHE_HOME"] = env_cache  # the font's metric file is made once, here
    os.environ["PATH"] = bindir + os.pathsep + os.environ.get("PATH", "")
    texts = {}
    failed = False
    for variant, program, preamble in variants:
        engine = os.path.join(bindir, program)
        results = {}
        for paragraphs, label in SIZES:
            if label not in texts:
                texts[label] = subprocess.run(
                    [sys.executable, gentext, "--paragraphs", str(paragraphs)],
                    check=True, stdout=subprocess.PIPE, text=True).stdout
            name = variant + label
            with open(os.path.join(work, name + ".ryl"), "w") as f:
                f.write(preamble + texts[label] + "\n\\stop\n")
            run_once(engine, work, name)  # warm-up: makes the metric file, fills the caches
            runs = [run_once(engine, work, name) for _ in range(args.runs)]
            wall = statistics.median(r[0] for r in runs)
            cpu = statistics.median(r[1] for r in runs)
            rss = statistics.median(r[2] for r in runs)
            pages = runs[0][3]
            results[label] = (wall, cpu, rss, pages)
            print("%-9s %5s pages (%4d written): %6.3f s wall, %6.3f s cpu, %6.0f pages/s, "
                  "peak memory %5.1f MB" % (variant, label, pages, wall, cpu, pages / wall,
                                            rss / 1024.0))
        growth = results["1000"][1] / results["100"][1]
        wall_growth = results["1000"][0] / results["100"][0]
        page_growth = results["1000"][3] / results["100"][3]
        print("%-9s growth from 100 to 1000 pages: %.2fx in processor time (%.2fx wall) for "
              "%.2fx the pages (limit %.1fx)" % (variant, growth, wall_growth, page_growth,
                                                GROWTH_LIMIT))
        failed = failed or growth > GROWTH_LIMIT
    print("documents and transcripts left in %s" % work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
