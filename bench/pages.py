#!/usr/bin/env python3
"""Whole-document benchmark: pages per second, peak memory and growth with length.

Typesets the benchmark text (gentext.py with 84, 840 and 8450 paragraphs, about 10, 100
and 1000 pages) on A4 with 1in margins, 10pt type on 12pt baselines,
justified, 15pt paragraph indent, hyphenated, the page number at the foot, through a
minimal output routine. Each size runs five times as a whole process under /usr/bin/time -v; the median
wall time, the median processor time (user and system, which a busy machine disturbs
less) and the median peak resident memory are reported. The processor time from 100 to
1000 pages must grow at most 10.5 times (linear growth); the script exits 1 otherwise.

    python3 bench/pages.py [--build DIR] [--gentext FILE] [--runs N]
                           [--font dejavu|nimbus|both] [--format dvi|pdf] [--no-groff]
                           [--render] [--render-baseline PROGRAM]
                           [--patterns syllables|english|both] [--sums]

Both fonts run by default, DejaVu Serif and then Nimbus Roman (fonts-urw-base35), the
face groff's output is drawn with; --font picks one. --format pdf has the engine write
PDF directly. When groff is installed (or with --groff), `groff -ms -Tdvi` (with --format
pdf, `groff -ms -Tps`, groff's own printable output) runs on the same text (gentext.py
--groff) beside each size, in the same run, and each variant's pages per second are
reported as a multiple of groff's; --no-groff leaves it out. With --format pdf the targets
are printed beside the ratios: 1.5 times groff -Tps's pages per second, in at most 16 MiB.
--patterns english sets the same document with the format plain and the English patterns it took from the installed
dictionary (\\uselanguage{english}: minima 2 and 3) instead of the syllable patterns of the
initialising variant; both (the default) times the two side by side.
--render (with DVI) times xryl-render drawing each page file (of the syllable patterns'
variant) into a PDF and into PNG pages at 72 dpi (with the targets against the baseline: 3
times as fast to PDF, 4 times to PNG).
--render-baseline times another build of xryl-render (an earlier one, copied into the same
bin folder so that it finds the same configuration) beside it, on the same page files, and
reports the ratio of their processor times.

--sums gives every run the page-file comment "bench" (in place of the date) and prints the
sha256 of each variant's page file, so that a change meant to keep the output can be checked
byte for byte against the sums of an earlier build.

Before the documents, an empty production run (xvirryl with plain's format on a document
that only stops) is timed --empty-runs times (41 by default), each process spawned and
waited for alone; its median wall time and peak memory are printed beside a process that
does nothing, with the target of at most 3 ms. After them, the largest peak memory of the
1000-page runs is printed with its target (under 8 MiB).

Run it by hand on a Release build (the default folder is build/ at the top of the tree).
"""
import argparse
import hashlib
import os
import re
import resource
import shutil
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


# The same document in plain, hyphenated by its English patterns; plain gives the category
# codes.
PREAMBLE_ENGLISH = PREAMBLE.replace(
    "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\#=6\n", "").replace(
    "\\minlefthyphenfragment=2 \\minrighthyphenfragment=3\n"
    "\\hyphenbreakpenalty=50 \\patterns{%PATTERNS%}\n",
    "\\uselanguage{english}\n\\hyphenbreakpenalty=50\n")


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


FONTS = {"dejavu": "DejaVuSerif", "nimbus": "NimbusRoman-Regular"}


def peak_kb(report):
    """The peak resident kilobytes in /usr/bin/time -v's report (0 when it gives none)."""
    m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", report)
    return int(m.group(1)) if m else 0


def dvi_pages(path):
    """The page count a page file's postamble gives (0 for a file without one)."""
    with open(path, "rb") as f:
        b = f.read()
    i = len(b)
    while i > 0 and b[i - 1] == 223:
        i -= 1
    if i < 5:
        return 0
    q = int.from_bytes(b[i - 5:i - 1], "big")
    if q + 29 > len(b) or b[q] != 248:
        return 0
    return int.from_bytes(b[q + 27:q + 29], "big")


def ps_pages(path):
    """The page count of a PostScript file (its page comments)."""
    with open(path, "rb") as f:
        return sum(1 for line in f if line.startswith(b"%%Page: "))


def run_groff(work, name, device):
    """One run of groff -ms -TDEVICE on NAME.ms: (wall, processor, peak kilobytes, pages)."""
    cpu0 = cpu_of_children()
    start = time.perf_counter()
    out_name = os.path.join(work, name + "-groff." + device)
    with open(out_name, "wb") as out:
        proc = subprocess.run(["/usr/bin/time", "-v", "groff", "-ms", "-T" + device, name + ".ms"],
                              cwd=work, stdout=out, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    cpu = cpu_of_children() - cpu0
    pages = dvi_pages(out_name) if device == "dvi" else ps_pages(out_name)
    if proc.returncode != 0 or pages == 0:
        sys.exit("pages.py: groff failed on %s.ms in %s (is the groff package installed?)" % (name, work))
    return wall, cpu, peak_kb(proc.stderr.decode(errors="replace")), pages


def run_once(engine, work, name, extra=()):
    """One whole run: (wall seconds, processor seconds, peak resident kilobytes, pages)."""
    cpu0 = cpu_of_children()
    start = time.perf_counter()
    proc = subprocess.run(
        ["/usr/bin/time", "-v", engine, "-interaction=batchmode"] + list(extra) + [name],
        cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    cpu = cpu_of_children() - cpu0
    rss = peak_kb(proc.stderr)
    with open(os.path.join(work, name + ".log"), errors="replace") as f:
        log = f.read()
    p = re.search(r"Output written on \S+ \((\d+) pages?", log)
    if proc.returncode != 0 or not p:
        sys.exit("pages.py: the run of %s failed (status %d); see %s.log in %s"
                 % (name, proc.returncode, name, work))
    return wall, cpu, rss, int(p.group(1))


EMPTY_TARGET_MS = 3.0           # an empty production run, wall time
MEMORY_TARGET_KB = 8 * 1024      # peak resident memory of each 1000-page run


def spawned(argv, cwd, runs):
    """Median wall milliseconds of runs of argv in cwd, each process spawned directly and
    waited for alone, so that the time is the process's own."""
    walls = []
    here = os.getcwd()
    os.chdir(cwd)
    try:
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
                   (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
        for _ in range(runs):
            start = time.perf_counter()
            pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
            _, status = os.waitpid(pid, 0)
            walls.append((time.perf_counter() - start) * 1000.0)
            if status != 0:
                sys.exit("pages.py: %s failed in %s (status %d)" % (" ".join(argv), cwd, status))
    finally:
        os.chdir(here)
    return statistics.median(walls)


def empty_run(bindir, work, runs):
    """An empty production run: xvirryl loads plain's format and reads a document that
    only stops. Shown beside a process that does nothing, the floor of any run here; the
    peak memory is measured as for the documents (a spawned child's own count starts
    from its parent's)."""
    with open(os.path.join(work, "empty.ryl"), "w") as f:
        f.write("\\stop\n")
    program = os.path.join(bindir, "xvirryl")
    argv = [program, "-interaction=batchmode", "empty"]
    spawned(argv, work, 3)  # warm-up: the format into the file cache
    wall = spawned(argv, work, runs)
    floor = spawned(["/bin/true"], work, runs)
    peaks = []
    for _ in range(3):
        proc = subprocess.run(["/usr/bin/time", "-v"] + argv, cwd=work,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        peaks.append(peak_kb(proc.stderr))
    peak = statistics.median(peaks)
    print("empty xvirryl run (plain's format, \\stop): %5.2f ms wall (median of %d; "
          "/bin/true %.2f ms), peak memory %5.1f MB; target at most %.0f ms"
          % (wall, runs, floor, peak / 1024.0, EMPTY_TARGET_MS))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--gentext")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--font", choices=sorted(FONTS) + ["both"], default="both")
    ap.add_argument("--format", choices=["dvi", "pdf"], default="dvi")
    ap.add_argument("--groff", action=argparse.BooleanOptionalAction, default=None)
    ap.add_argument("--patterns", choices=["syllables", "english", "both"], default="both")
    ap.add_argument("--render", action="store_true")
    ap.add_argument("--render-baseline")
    ap.add_argument("--sums", action="store_true")
    ap.add_argument("--empty-runs", type=int, default=41)
    args = ap.parse_args()
    extra = ["-output-format=" + args.format]
    if args.sums:
        extra.append("-output-comment=bench")
    engine = os.path.join(os.path.abspath(args.build), "bin", "xiniryl")
    if not os.path.exists(engine):
        sys.exit("pages.py: no engine at %s; build the project first" % engine)
    gentext = find_gentext(args.gentext)
    groff = args.groff if args.groff is not None else shutil.which("groff") is not None
    # Each variant: its label (font and patterns), its program and its preamble.
    patterns = []
    if args.patterns != "english":
        patterns.append(("syllables", engine, PREAMBLE.replace("%PATTERNS%", PATTERNS)))
    if args.patterns != "syllables":
        with open(os.path.join(os.path.abspath(args.build), "formats", "plain.log"),
                  errors="replace") as f:
            if "english (language 0" in f.read().replace("\n", ""):
                patterns.append(("english", os.path.join(os.path.dirname(engine), "xvirryl"),
                                 PREAMBLE_ENGLISH))
            else:
                print("english: skipped, plain has no English patterns (install hyphen-en-us)")
    fonts = sorted(FONTS) if args.font == "both" else [args.font]
    variants = [("%s %s" % (font, p), program, preamble.replace("DejaVuSerif", FONTS[font]))
                for font in fonts for p, program, preamble in patterns]

    work = tempfile.mkdtemp(prefix="xryl-pages-")
    env_cache = os.path.join(work, "cache")
    os.environ["XDG_CACHE_HOME"] = env_cache  # the font's metric file is made once, here
    os.environ["PATH"] = os.path.dirname(engine) + os.pathsep + os.environ.get("PATH", "")
    empty_run(os.path.dirname(engine), work, args.empty_runs)
    results = {}
    for paragraphs, label in SIZES:
        text = subprocess.run([sys.executable, gentext, "--paragraphs", str(paragraphs)],
                              check=True, stdout=subprocess.PIPE, text=True).stdout
        name = "pages" + label
        for variant, program, preamble in variants:
            vname = variant.replace(" ", "-") + label
            with open(os.path.join(work, vname + ".ryl"), "w") as f:
                f.write(preamble + text + "\n\\stop\n")
            run_once(program, work, vname, extra)  # warm-up: makes the metric file, fills caches
            runs = [run_once(program, work, vname, extra) for _ in range(args.runs)]
            wall = statistics.median(r[0] for r in runs)
            cpu = statistics.median(r[1] for r in runs)
            rss = statistics.median(r[2] for r in runs)
            pages = runs[0][3]
            results[variant, label] = (wall, cpu, rss, pages)
            print("%5s pages (%4d written as %s, %-16s): %6.3f s wall, %6.3f s cpu, "
                  "%6.0f pages/s, peak memory %5.1f MB"
                  % (label, pages, args.format, variant, wall, cpu, pages / wall, rss / 1024.0))
            if args.sums:
                with open(os.path.join(work, vname + "." + args.format), "rb") as f:
                    print("      sha256 %s  %s.%s" % (hashlib.sha256(f.read()).hexdigest(),
                                                       vname, args.format))
        if args.render and args.format == "dvi":
            wall, cpu, _, pages = results[variants[0][0], label]
            rname = variants[0][0].replace(" ", "-") + label
            render = os.path.join(os.path.dirname(engine), "xryl-render")

            def time_render(program, extra_args):
                """Median wall and processor seconds of drawing the page file."""
                walls, cpus = [], []
                for _ in range(args.runs):
                    cpu0 = cpu_of_children()
                    start = time.perf_counter()
                    subprocess.run([program, rname + ".dvi"] + extra_args, cwd=work, check=True)
                    walls.append(time.perf_counter() - start)
                    cpus.append(cpu_of_children() - cpu0)
                return statistics.median(walls), statistics.median(cpus)

            for what, extra_args, target in (("PDF", ["-o", rname + "-drawn.pdf"], 3),
                                             ("PNG at 72 dpi", ["--png", rname + "-png", "--dpi", "72"], 4)):
                t, c = time_render(render, extra_args)
                line = "      xryl-render to %s: %6.3f s wall, %6.3f s cpu, %6.0f pages/s" % (what, t, c, pages / t)
                if args.render_baseline:
                    bt, bc = time_render(os.path.abspath(args.render_baseline), extra_args)
                    line += "; the baseline: %6.3f s cpu, so %.2fx as fast (%.2fx by wall time; target %dx)" % (
                        bc, bc / c, bt / t, target)
                print(line)
        if groff:
            ms = subprocess.run([sys.executable, gentext, "--paragraphs", str(paragraphs), "--groff"],
                                check=True, stdout=subprocess.PIPE, text=True).stdout
            with open(os.path.join(work, name + ".ms"), "w") as f:
                f.write(ms)
            device = "ps" if args.format == "pdf" else "dvi"
            runs = [run_groff(work, name, device) for _ in range(args.runs)]
            gwall = statistics.median(r[0] for r in runs)
            gcpu = statistics.median(r[1] for r in runs)
            grss = statistics.median(r[2] for r in runs)
            gpages = runs[0][3]
            print("      groff -ms -T%-3s (%4d pages): %6.3f s wall, %6.3f s cpu, %6.0f pages/s, "
                  "peak memory %5.1f MB" % (device, gpages, gwall, gcpu, gpages / gwall, grss / 1024.0))
            for variant, _, _ in variants:
                wall, cpu, rss, pages = results[variant, label]
                target = ("; target 1.5x in at most 16 MiB, peak %.1f MiB" % (rss / 1024.0)
                          if args.format == "pdf" else "")
                print("      %-16s: %.2fx groff's pages/s (%.2fx by processor time%s)"
                      % (variant, (pages / wall) / (gpages / gwall), (pages / cpu) / (gpages / gcpu), target))
    worst = 0.0
    for variant, _, _ in variants:
        growth = results[variant, "1000"][1] / results[variant, "100"][1]
        wall_growth = results[variant, "1000"][0] / results[variant, "100"][0]
        page_growth = results[variant, "1000"][3] / results[variant, "100"][3]
        print("growth from 100 to 1000 pages (%s): %.2fx in processor time (%.2fx "
              "wall) for %.2fx the pages (limit %.1fx)"
              % (variant, growth, wall_growth, page_growth, GROWTH_LIMIT))
        worst = max(worst, growth)
    peak = max(results[variant, "1000"][2] for variant, _, _ in variants)
    print("peak memory of the 1000-page runs: %.2f MiB at most (target under %.0f MiB)"
          % (peak / 1024.0, MEMORY_TARGET_KB / 1024.0))
    print("documents and transcripts left in %s" % work)
    return 0 if worst <= GROWTH_LIMIT else 1


if __name__ == "__main__":
    sys.exit(main())
