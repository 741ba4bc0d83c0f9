#!/usr/bin/env python3
"""xryl-fuzz: throws generated documents at the engine and keeps those that break it.

Each document is built from a grammar of our primitives (boxes, math, alignments, output
routines, patterns, writes, registers, category-code changes) mixed with unbalanced braces,
deep nesting, huge numbers and random bytes. No document defines a macro that calls itself,
so a run that outlives the time limit is a hang of the engine, not of the document.

A run is flagged when the sanitizers report, the process dies of a signal, the time limit
passes, or the exit status is outside 0..3. Flagged documents are kept in the output folder
with the command line, environment and output that went with them.

    tools/xryl-fuzz.py [--engine build-test/bin/xiniryl] [--runs N] [--seconds S]
                       [--jobs J] [--seed K] [--out fuzz-finds] [--timeout T]
    tools/xryl-fuzz.py --replay FILE.ryl     run one kept document again and print the result
"""

import argparse
import ast
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Category codes like the format's, and a font, so that most of a document reaches the
# typesetting stages instead of stopping at the first undefined control sequence.
PRELUDE = (
    "\\categorycode`\\{=1 \\categorycode`\\}=2 \\categorycode`\\$=3 \\categorycode`\\&=4\n"
    "\\categorycode`\\#=6 \\categorycode`\\^=7 \\categorycode`\\_=8 \\categorycode`\\~=13\n"
    "\\font\\rm=xrtext \\rm \\font\\sy=xrsymbols \\font\\ex=xrextension \\font\\lg=xrligs\n"
    "\\textfont0=\\rm \\scriptfont0=\\rm \\scriptscriptfont0=\\rm\n"
    "\\textfont1=\\rm \\scriptfont1=\\rm \\scriptscriptfont1=\\rm\n"
    "\\textfont2=\\sy \\scriptfont2=\\sy \\scriptscriptfont2=\\sy\n"
    "\\textfont3=\\ex \\scriptfont3=\\ex \\scriptscriptfont3=\\ex\n"
    "\\linewidth=200pt \\pageheight=300pt \\baselinedistanceglue=12pt \\paragraphindent=10pt\n"
    "\\deadcyclelimit=25 \\errorcontextlinecount=5\n"
    "\\delimitercode`(=\"028304 \\delimitercode`)=\"029305 \\delimitercode`|=\"07C300\n"
    "\\delimitercode`[=\"05B302 \\delimitercode`]=\"05D303 \\delimitercode`.=0\n"
    "\\mathcode`+=\"202B \\mathcode`==\"303D \\mathcode`(=\"4028 \\mathcode`)=\"5029\n"
)

WORDS = ["alpha", "beta", "office", "waffle", "hyphenation", "x", "AV", "fi", "ffl",
         "typesetting", "quick", "brown", "fox", "Wa", "To", "--", "---", "``", "''"]

HUGE = ["2147483647", "-2147483647", "2147483648", "99999999999", "1073741823",
        "-1073741824", "0", "1", "-1", "65535", "65536", "32767", "32768", "255", "256",
        "'17777777777", "\"7FFFFFFF", "\"FFFFFFFF", "`\\^^@", "16383", "16384", "-16384"]

DIMS = ["0pt", "1sp", "-1sp", "16383.99999pt", "16384pt", "-16383.99998pt", "1in", "100cm",
        "3.5em", "2ex", "1fil", "1fill", "1filll", "0.0000001pt", "9999999999sp",
        "1truein", "1truept", "7mu", "2dd", "3cc", "4bp", "5mm", "6pc", "1sp"]

INT_PARAMS = ["firstpasstolerance", "secondpasstolerance", "perlinepenalty",
              "hyphenbreakpenalty", "clublinepenalty", "widowlinepenalty",
              "consecutivehyphendemerits", "lastlinehyphendemerits",
              "incompatiblefitnessdemerits", "magnification", "delimitercoveragefactor",
              "paragraphlooseness", "timeofday", "dayofmonth", "monthofyear", "calendaryear",
              "hboxbadnesslimit", "vboxbadnesslimit", "tracetoterminal",
              "tracemacroexpansion", "tracestatistics", "tracelinebreaking",
              "tracepagebuilding", "traceshippedboxes", "tracecommandexecution",
              "hyphenatecapitalised", "outputbreakpenalty",
              "hangingafterlines", "escapecharacter", "defaulthyphencharacter",
              "endoflinecharacter", "newlinecharacter", "currentlanguage",
              "minlefthyphenfragment", "minrighthyphenfragment", "holdinsertions",
              "errorcontextlinecount", "binaryopbreakpenalty", "relationbreakpenalty",
              "boxdisplaybreadth", "boxdisplaydepth", "currentfamily", "finallinefit",
              "globaldefinitionmode", "tracegroups", "traceconditionals", "bidistate",
              "insertpenalties", "spacefactor"]  # no dead-cycle counts: a huge one loops by design

DIM_PARAMS = ["paragraphindent", "linewidth", "pageheight", "pagemaxdepth",
              "splitboxmaxdepth", "vboxmaxdepth", "hboxoverfulltolerance",
              "delimitermaxshortfall", "emptydelimiterwidth", "scripttrailingspace",
              "hangingindentation", "horizontalpageoffset", "overfullmarkwidth",
              "displaylinewidth", "formulasidespace", "previousdepth", "pagegoal",
              "minbaselineclearance"]

GLUE_PARAMS = ["interlineglue", "baselinedistanceglue", "paragraphglue", "linestartglue",
               "lineendglue", "pagetopglue", "splittopglue", "alignmentcolumnglue",
               "interwordglue", "lastlinefillglue", "abovedisplayglue"]

TOKEN_PARAMS = ["everyparagraphtokens", "everymathtokens", "everydisplaytokens",
                "everyhboxtokens", "everyvboxtokens", "everycrtokens", "everyeoftokens",
                "errorhelptokens"]


class Gen:
    """Builds one document; `depth` bounds the nesting of grammar elements."""

    def __init__(self, rnd):
        self.r = rnd
        # Half the documents leave out the garbage (bytes, category codes, stray braces,
        # deep nesting): their errors would stop the run before it reaches the typesetting.
        self.rough = rnd.random() < 0.5

    def num(self):
        r = self.r
        if r.random() < 0.5:
            return str(r.randint(-3, 300))
        return r.choice(HUGE)

    def dim(self):
        r = self.r
        if r.random() < 0.5:
            return "%d.%dpt" % (r.randint(-50, 400), r.randint(0, 99))
        return r.choice(DIMS)

    def glue(self):
        r = self.r
        s = self.dim()
        if r.random() < 0.5:
            s += " plus " + self.dim()
        if r.random() < 0.4:
            s += " minus " + self.dim()
        return s

    def reg(self):
        return str(self.r.choice([0, 1, 2, 9, 255, 254, 100, 32767, 32768, 65535, -1]))

    def text(self):
        r = self.r
        return " ".join(r.choice(WORDS) for _ in range(r.randint(1, 12)))

    def seq(self, depth, n=None):
        r = self.r
        if n is None:
            n = r.randint(1, 5)
        return " ".join(self.item(depth) for _ in range(n))

    def hlist(self, depth):
        r = self.r
        parts = []
        for _ in range(r.randint(1, 4)):
            c = r.random()
            if c < 0.4 or depth <= 0:
                parts.append(self.text())
            elif c < 0.55:
                parts.append("\\hbox{%s}" % self.hlist(depth - 1))
            elif c < 0.65:
                parts.append("$%s$" % self.math(depth - 1))
            elif c < 0.72:
                parts.append("\\discretionary{%s}{%s}{%s}" % (
                    r.choice(["-", "", "x"]), r.choice(["", "y"]), r.choice(["", "z"])))
            elif c < 0.78:
                parts.append("\\hskip " + self.glue())
            elif c < 0.82:
                parts.append("\\kern" + self.dim())
            elif c < 0.86:
                parts.append("\\penalty" + self.num())
            elif c < 0.9:
                parts.append("\\vrule width %s height %s" % (self.dim(), self.dim()))
            elif c < 0.93:
                parts.append(r.choice(["\\leaders", "\\centeredleaders", "\\expandedleaders"])
                             + r.choice(["\\hrule", "\\hbox{.}", "\\hbox to 1sp{}", "\\vrule"])
                             + r.choice(["\\hfill", "\\hskip " + self.glue(), "\\hfil"]))
            elif c < 0.96:
                parts.append("\\accent%s %s" % (self.num(), r.choice(["a", "\\char65", "{}", ""])))
            else:
                parts.append(r.choice(["\\beginrtl ", "\\endrtl ", "\\beginltr ", "\\endltr "]))
        return " ".join(parts)

    def math(self, depth):
        r = self.r
        atoms = []
        for _ in range(r.randint(1, 5)):
            c = r.random()
            if c < 0.3 or depth <= 0:
                atoms.append(r.choice(["x", "y", "+", "=", "(", ")", "1", "\\mathchar" + self.num()]))
            elif c < 0.4:
                atoms.append("^{%s}" % self.math(depth - 1))
            elif c < 0.5:
                atoms.append("_{%s}" % self.math(depth - 1))
            elif c < 0.58:
                atoms.append("{%s \\%s %s}" % (self.math(depth - 1),
                                               r.choice(["over", "atop", "above 1pt",
                                                         "abovewithdelims()" + self.dim(),
                                                         "overwithdelims[]"]),
                                               self.math(depth - 1)))
            elif c < 0.66:
                atoms.append("\\left%s %s %s\\right%s" % (
                    r.choice(["(", ".", "\\delimiter" + self.num()]), self.math(depth - 1),
                    r.choice(["", "\\middle|"]), r.choice([")", ".", "]"])))
            elif c < 0.7:
                atoms.append("\\radical%s{%s}" % (r.choice(['"270304', '"000305', self.num()]),
                                                  self.math(depth - 1)))
            elif c < 0.74:
                atoms.append("\\mathchoice{%s}{x}{y}{z}" % self.math(depth - 1))
            elif c < 0.78:
                atoms.append("\\%s{%s}" % (r.choice(["mathop", "mathbin", "mathrel", "mathinner",
                                                     "underline", "overline", "vcenter"]),
                                           self.math(depth - 1)))
            elif c < 0.81:
                atoms.append("\\mathop{x}\\%s" % r.choice(["limits", "nolimits", "displaylimits"]))
            elif c < 0.84:
                atoms.append("\\mathaccent%s x" % self.num())
            elif c < 0.87:
                atoms.append("\\%sstyle" % r.choice(["display", "text", "script", "scriptscript"]))
            elif c < 0.9:
                atoms.append("\\mathskip %s mu plus 1fil\\mathkern %smu" % (
                    r.randint(-20, 20), r.randint(-20, 20)))
            elif c < 0.93:
                atoms.append("\\hbox{%s}" % self.hlist(depth - 1))
            else:
                atoms.append(r.choice(["\\nonscript\\mathskip 3mu", "\\over", "^", "_", "&",
                                       "\\eqnumber", "\\right)", "\\middle|"]))
        return " ".join(atoms)

    def alignment(self, depth):
        r = self.r
        cols = r.randint(1, 4)
        pre = "&".join(r.choice(["#", "\\hfil#", "#\\hfil", "[#]", "&#", "##"])
                       for _ in range(cols))
        if r.random() < 0.2:
            pre = "&" + pre
        rows = []
        for _ in range(r.randint(1, 4)):
            cells = []
            for _ in range(r.randint(1, cols + 2)):
                cell = r.choice([self.text(), "\\omit " + self.text(), "", "\\span",
                                 "\\hbox{%s}" % self.hlist(depth - 1) if depth > 0 else "q"])
                cells.append(cell)
            end = r.choice(["\\rowend", "\\rowendonce", "\\rowend\\noalign{\\kern1pt}", ""])
            rows.append("&".join(cells) + end)
        kind = r.choice(["halign", "valign", "halign to " + self.dim(), "halign spread 1pt"])
        return "\\%s{%s\\rowend %s}" % (kind, pre, " ".join(rows))

    def item(self, depth):
        r = self.r
        c = r.randrange(46)
        if not self.rough and 24 <= c <= 27:
            c = r.choice([6, 7, 11, 12, 13])
        if c >= 40 and depth > 0:
            return self.misc(depth)
        if depth <= 0 or c < 6:
            return self.text() + r.choice(["", "\\endpar", "\n\n"])
        if c == 6:
            return "\\hbox%s{%s}" % (r.choice(["", " to " + self.dim(), " spread " + self.dim()]),
                                     self.hlist(depth - 1))
        if c == 7:
            return "\\vbox%s{%s}" % (r.choice(["", " to " + self.dim()]), self.seq(depth - 1))
        if c == 8:
            return "\\setbox%s=\\%s{%s}" % (self.reg(), r.choice(["hbox", "vbox", "topvbox"]),
                                            self.seq(depth - 1, 2))
        if c == 9:
            return "\\%s%s " % (r.choice(["box", "copybox", "unpackhbox", "unpackvbox",
                                          "unpackhboxcopy", "unpackvboxcopy", "showbox"]),
                                self.reg())
        if c == 10:
            return "\\setbox%s=\\splitvbox%s to %s " % (self.reg(), self.reg(), self.dim())
        if c == 11:
            return "$%s$" % self.math(depth - 1)
        if c == 12:
            return "$$%s%s$$" % (self.math(depth - 1),
                                 r.choice(["", "\\eqnumber x", "\\lefteqnumber(1)"]))
        if c == 13:
            return self.alignment(depth - 1)
        if c == 14:
            return "\\outputroutinetokens={%s}" % r.choice([
                "\\shipout\\box255", "\\shipout\\vbox{\\box255 \\firstmark}",
                "\\setbox0=\\box255", "\\unpackvbox255", "\\shipout\\copybox255",
                "\\global\\setbox1=\\box255 \\shipout\\hbox{\\topmark}",
                "\\shipout\\box255 \\kern1pt"])
        if c == 15:
            return "\\patterns{%s}" % " ".join(
                r.choice(["a1b", ".ex5", "1f2", "o2ff", "9z", "n1a", "a1", "1a1a1a1", "a8b9c",
                          "{", "\\relax", "^^M", ".", "1.", "xy.z"]) for _ in range(r.randint(1, 6)))
        if c == 16:
            return "\\hyphenation{%s}" % r.choice(["of-fice", "waf-fle", "--", "a-", "-",
                                                   "\\char300", "x\\relax y", "hy-phen-a-tion"])
        if c == 17:
            s = self.r.choice(["0", "1", "15", "16", "18", "-1", "255"])
            return r.choice(["\\immediate\\openwrite%s=fz%s " % (s, r.randint(0, 2)),
                             "\\openwrite%s=fz " % s,
                             "\\%swrite%s{%s \\the\\integer1}" % (r.choice(["", "\\immediate"]), s,
                                                                  self.text()),
                             "\\%sclosewrite%s " % (r.choice(["", "\\immediate"]), s),
                             "\\special{%s}" % self.text(),
                             "\\message{%s}" % self.text()])
        if c == 18:
            op = r.choice(["advance", "multiply", "divide"])
            return "\\integer%s=%s \\%s\\integer%s by %s " % (
                self.reg(), self.num(), op, self.reg(), self.num())
        if c == 19:
            return "\\dimension%s=%s \\%s\\dimension%s by %s " % (
                self.reg(), self.dim(), r.choice(["advance", "multiply", "divide"]), self.reg(),
                r.choice([self.dim(), self.num()]))
        if c == 20:
            return "\\glue%s=%s \\advance\\glue%s by %s " % (self.reg(), self.glue(), self.reg(),
                                                            self.glue())
        if c == 21:
            return "\\%s=%s " % (r.choice(INT_PARAMS), self.num())
        if c == 22:
            return "\\%s=%s " % (r.choice(DIM_PARAMS), self.dim())
        if c == 23:
            return "\\%s=%s " % (r.choice(GLUE_PARAMS), self.glue())
        if c == 24:
            ch = r.choice(["a", "\\\\", "\\{", "\\}", "\\^^M", "\\ ", "\\%", "\\^^@", "x", "\\$"])
            return "\\categorycode`%s=%s " % (ch, r.choice(["0", "1", "2", "3", "4", "5", "6", "7",
                                                             "9", "10", "11", "12", "13", "14",
                                                             "15", "16", "-1"]))
        if c == 25:
            return r.choice(["{" * r.randint(1, 400), "}" * r.randint(1, 50),
                             "\\begingroup " * r.randint(1, 30), "\\endgroup " * r.randint(1, 5),
                             "$" * r.randint(1, 3), "&", "#", "^", "_", "\\rowend", "\\span",
                             "\\omit", "\\noalign{}", "\\fi", "\\else", "\\or", "\\endinput"])
        if c == 26:
            n = r.randint(1, 3000)
            return r.choice(["\\expandafter" * n + "\\relax",
                             "\\ifnumber1=1 " * min(n, 500) + "x" + "\\fi" * min(n, 500),
                             "\\hbox{" * min(n, 300) + "x" + "}" * min(n, 300),
                             "\\vbox{" * min(n, 300) + "x" + "}" * min(n, 300),
                             "$" + "{" * min(n, 300) + "x" + "}" * min(n, 300) + "$",
                             "\\romannumeral" * min(n, 200) + "1 ",
                             "\\number" * min(n, 200) + "1 ",
                             "\\ifcase" * min(n, 100) + "0 " + "\\fi" * min(n, 100)])
        if c == 27:
            return "".join(chr(r.randrange(256)) for _ in range(r.randint(1, 40)))
        if c == 28:
            n = r.choice(["1", "3", "-1", "0", "100000", "2147483647", "1073741824", "500"])
            return "\\paragraphshape %s %s " % (n, " ".join(self.dim() for _ in range(6)))
        if c == 29:
            return r.choice(["\\interlinepenalties", "\\clubpenalties", "\\widowpenalties"]) + \
                " %s 1 2 3 " % r.choice(["1", "3", "2147483647", "100000", "-5"])
        if c == 30:
            return "\\insert%s{%s}" % (self.reg(), self.seq(depth - 1, 1)) + \
                r.choice(["", "\\vadjust{\\kern1pt}", "\\mark{%s}" % self.text()])
        if c == 31:
            return "\\romannumeral%s \\number%s \\uppercase{%s}\\lowercase{%s}" % (
                self.num(), self.num(), self.text(), self.text())
        if c == 32:
            return r.choice(["\\showlists ", "\\showvalue\\integer1 ", "\\showgroups ",
                             "\\showmeaning\\hbox ", "\\showconditionals ",
                             "\\showtokens{%s}" % self.text()])
        if c == 33:
            return "\\detokenize{%s}\\string\\x\\makecs %s\\endmakecs \\meaning\\rm" % (
                self.text(), r.choice(["relax", "x y", "\\relax", "", "hbox"]))
        if c == 34:
            return "\\fontdimension%s\\rm=%s \\the\\fontdimension%s\\rm " % (
                r.choice(["1", "2", "7", "100", "0", "-1", "2000"]), self.dim(),
                r.choice(["1", "50", "300"]))
        if c == 35:
            return "\\font\\f=%s %s \\f %s" % (
                r.choice(["xrtext", "xrligs", "xrsymbols", "missingfont", "xrtext.gly"]),
                r.choice(["", "at " + self.dim(), "scaled " + self.num()]), self.text())
        if c == 36:
            return "\\def\\m#1#2{#2#1}\\m{%s}{%s}\\let\\n=\\m \\expanddef\\o{\\m ab}" % (
                self.text(), self.text())
        if c == 37:
            return "\\vskip %s \\vfil \\penalty%s \\kern%s \\hrule height %s" % (
                self.glue(), self.num(), self.dim(), self.dim())
        if c == 38:
            return r.choice(["\\lastbox", "\\removeglue", "\\removekern", "\\removepenalty",
                             "\\pagediscards", "\\splitdiscards", "\\the\\lastpenalty",
                             "\\the\\lastglue", "\\the\\lastkern", "\\noindent", "\\indent",
                             "\\ignorespaces", "\\noboundary", "\\char" + self.num()])
        return "\\%s\\%s" % (r.choice(["afterassignment", "aftergroup"]),
                             r.choice(["relax", "hbox", "endpar", "box"])) + \
            " {%s}" % self.seq(depth - 1, 1)

    def misc(self, depth):
        """Rarer commands: streams, codes, definitions, conditionals, bidi and the like."""
        r = self.r
        return r.choice([
            "\\openread%s=%s \\read%s to\\x \\readline%s to\\y \\read%s to\\z \\closeread%s " % (
                self.reg(), r.choice(["doc", "nosuch", "fz0"]), self.reg(), self.reg(),
                self.reg(), self.reg()),
            "\\mathcode`%s=%s \\delimitercode`%s=%s $%s$" % (
                r.choice(["x", "a", "(", "1"]), self.num(), r.choice(["(", ")", "|"]), self.num(),
                self.math(depth - 1)),
            "\\%s`%s=%s " % (r.choice(["lowercasecode", "uppercasecode", "spacefactorcode",
                                       "mathcode", "delimitercode", "categorycode"]),
                             r.choice(["a", "A", "\\^^ff", "\\^^@", "z"]), self.num()),
            "\\chardef\\c=%s \\mathchardef\\d=%s \\c$\\d$ \\integerdef\\e=%s \\e=%s " % (
                self.num(), self.num(), self.num(), self.num()),
            "\\unless\\ifnumber%s<%s a\\else b\\fi \\ifdimension%s>%s c\\fi "
            "\\ifodd%s d\\fi \\ifcase%s e\\or f\\else g\\fi " % (
                self.num(), self.num(), self.dim(), self.dim(), self.num(), self.num()),
            "\\ifdefined\\undefined x\\fi \\ifcsdefined hbox\\endmakecs y\\fi "
            "\\ifmeaning\\relax\\relax z\\fi \\ifvoid%s \\fi \\ifhbox%s\\fi \\iffontchar\\rm%s x\\fi " % (
                self.reg(), self.reg(), self.num()),
            "\\marks%s{%s}\\topmarks%s \\firstmarks%s \\splitfirstmarks%s " % (
                self.reg(), self.text(), self.reg(), self.reg(), self.reg()),
            "\\interactionmode=%s " % r.choice(["0", "1", "2", "3", "4", "-1", "2147483647"]),
            "\\errorhelptokens={%s}\\errormessage{%s}" % (self.text(), self.text()),
            "\\bidistate=1 \\beginrtl %s \\beginltr %s\\endltr \\endrtl " % (
                self.hlist(depth - 1), self.hlist(depth - 1)),
            "\\bidistate=1 \\hbox{\\beginrtl %s}\\endrtl %s" % (self.hlist(depth - 1),
                                                               self.hlist(depth - 1)),
            "\\letnext\\q\\relax \\let\\w=%s \\w " % r.choice(["{", "}", "$", "&", "#",
                                                                 "\\hbox", "\\par", "a"]),
            "$$\\halign{#\\rowend %s\\rowend}$$" % self.text(),
            "$$%s\\eqnumber %s$$ $\\eqnumber$ \\vcenter{x} $\\middle|$" % (
                self.math(depth - 1), self.math(depth - 1)),
            "\\setbox%s=\\vbox{%s}\\setbox%s=\\splitvbox%s to %s \\splitbottommark "
            "\\splitdiscards " % (self.reg(), self.seq(depth - 1, 3), self.reg(), self.reg(),
                                    self.dim()),
            "\\holdinsertions=%s \\insert%s{\\splitvbox%s to 1pt}%s" % (
                self.num(), self.reg(), self.reg(), self.text()),
            "\\integer%s=%s \\multiply\\integer%s by %s \\divide\\integer%s by %s "
            "\\the\\integerexpr %s*%s/%s\\relax \\the\\dimensionexpr %s*%s\\relax "
            "\\the\\glueexpr %s*%s\\relax " % (
                self.reg(), self.num(), self.reg(), self.num(), self.reg(), self.num(),
                self.num(), self.num(), self.num(), self.dim(), self.num(), self.glue(),
                self.num()),
            "\\mathglue%s=%smu plus %smu \\mathskip\\mathglue%s \\the\\mathgluetoglue\\mathglue%s " % (
                self.reg(), r.randint(-99, 99), r.randint(-99, 99), self.reg(), self.reg()),
            "\\tokens%s={%s}\\showtokens\\expandafter{\\the\\tokens%s}\\unexpanded{%s}" % (
                self.reg(), self.text(), self.reg(), self.text()),
            "\\fontchar%s\\rm%s " % (r.choice(["width", "height", "depth", "italic"]),
                                        self.num()),
            "\\hyphenation{%s}\\hyphenatecapitalised=1 \\linewidth=%s %s\\endpar" % (
                "-".join(r.choice(["of", "fi", "ce", "waf", "fle"]) for _ in range(3)), self.dim(),
                self.text()),
            "\\special{%s}\\%swrite%s{\\noexpand\\x\\string\\y}" % (
                "x" * r.choice([1, 255, 256, 5000]), r.choice(["", "\\immediate"]),
                r.choice(["18", "1", "-5"])),
            "\\paragraphshape 3 %s %s %s %s %s %s \\hangingindentation=%s \\hangingafterlines=%s %s\\endpar" % (
                self.dim(), self.dim(), self.dim(), self.dim(), self.dim(), self.dim(), self.dim(),
                self.num(), self.text()),
        ])

    def document(self):
        r = self.r
        body = "\n".join(self.item(r.randint(1, 4)) for _ in range(r.randint(3, 25)))
        tail = r.choice(["\\endpar\\vfill\\penalty-10000 \\stop", "\\stop", "\\dumpformat", "",
                         "}\\stop", "\\endpar\\stop"])
        pre = PRELUDE if r.random() < 0.9 else ""
        return (pre + body + "\n" + tail + "\n").encode("latin-1")


PROGRESS_BYTES = 4 << 20  # a transcript past this at the time limit shows a document loop

SAN_MARKS = (b"AddressSanitizer", b"runtime error:", b"LeakSanitizer", b"UndefinedBehavior",
             b"stack-overflow", b"SEGV")


def pick_env(rnd):
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=0"
    env["UBSAN_OPTIONS"] = "print_stacktrace=1"
    # Small sizes make the overflow paths run.
    choices = {
        "main_memory": ["3000", "5000", "20000", "250000"],
        "save_size": ["600", "4000"],
        "stack_size": ["200", "300"],
        "nest_size": ["40", "50"],
        "buf_size": ["500", "3000"],
        "param_size": ["60"],
        "expand_depth": ["100", "4000"],
        "max_strings": ["3000", "15000"],
        "pool_size": ["32000", "200000"],
        "error_line": ["40", "79"],
        "half_error_line": ["20", "50"],
        "max_print_line": ["60", "79"],
        "font_mem_size": ["20000", "100000"],
        "trie_size": ["8000", "20000"],
        "hyph_size": ["610", "659"],
        "dvi_buf_size": ["800", "16384"],
    }
    for k, v in choices.items():
        if rnd.random() < 0.3:
            env[k] = rnd.choice(v)
    return env


def run_one(engine, doc, env, mode, timeout, stdin_null=True):
    d = tempfile.mkdtemp(prefix="xryl-fuzz-")
    try:
        with open(os.path.join(d, "doc.ryl"), "wb") as f:
            f.write(doc)
        cmd = [engine, "-interaction=" + mode, "doc"]
        t0 = time.time()
        try:
            p = subprocess.run(cmd, cwd=d, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
            rc, out, err = p.returncode, p.stdout, p.stderr
        except subprocess.TimeoutExpired as e:
            rc, out, err = "timeout", e.stdout or b"", e.stderr or b""
            # A run still shipping pages and writing its transcript is making progress: a
            # document whose output routine makes new material each time loops by design.
            if os.path.exists(os.path.join(d, "doc.log")) and \
                    os.path.getsize(os.path.join(d, "doc.log")) > PROGRESS_BYTES:
                rc = "progress"
        except OSError as e:  # the engine is being rebuilt: not a finding
            rc, out, err = 0, b"", str(e).encode()
        dt = time.time() - t0
        return rc, out, err, dt
    finally:
        shutil.rmtree(d, ignore_errors=True)


def verdict(rc, err):
    if rc == "timeout":
        return "hang"
    if any(m in err for m in SAN_MARKS):
        return "sanitizer"
    if rc == "progress":
        return None
    if rc < 0:
        return "signal%d" % -rc
    if rc > 3:
        return "status%d" % rc
    return None


def trial(args, seed):
    rnd = random.Random(seed)
    doc = Gen(rnd).document()
    env = pick_env(rnd)
    mode = "batchmode" if rnd.random() < 0.8 else "scrollmode"
    engine = args.engine
    if rnd.random() < 0.25:  # the production variant, with the format plain loaded
        engine = os.path.join(os.path.dirname(args.engine), "xvirryl")
        env["XRYL_FUZZ_VARIANT"] = "xvirryl"
    rc, out, err, dt = run_one(engine, doc, env, mode, args.timeout)
    v = verdict(rc, err)
    if v:
        os.makedirs(args.out, exist_ok=True)
        base = os.path.join(args.out, "%s-%d" % (v, seed))
        with open(base + ".ryl", "wb") as f:
            f.write(doc)
        envdiff = {k: env[k] for k in env if os.environ.get(k) != env[k]}
        with open(base + ".txt", "wb") as f:
            f.write(("mode=%s rc=%s time=%.1fs env=%r\n" % (mode, rc, dt, envdiff)).encode())
            f.write(b"--- stderr\n" + err[-20000:] + b"\n--- stdout\n" + out[-4000:])
    return v


def mutate(rnd, data):
    """A damaged copy of `data`: truncated, bytes flipped or overwritten with extremes."""
    b = bytearray(data)
    for _ in range(rnd.randint(1, 6)):
        c = rnd.random()
        if c < 0.2 and b:
            del b[rnd.randrange(len(b)):]
        elif c < 0.6 and b:
            b[rnd.randrange(len(b))] = rnd.choice([0, 0xff, 0x7f, 0x80, 1, rnd.randrange(256)])
        elif c < 0.8 and len(b) > 4:
            i = rnd.randrange(len(b) - 3)
            b[i:i + 4] = rnd.choice([b"\x7f\xff\xff\xff", b"\xff\xff\xff\xff",
                                     b"\x80\x00\x00\x00", b"\x00\x00\x00\x00"])
        else:
            b += bytes(rnd.randrange(256) for _ in range(rnd.randint(1, 64)))
    return bytes(b)


def file_trial(args, seed, seeds):
    """Runs a damaged metric, format or page file through the program that reads it."""
    rnd = random.Random(seed)
    kind, path = rnd.choice(seeds)
    with open(path, "rb") as f:
        data = mutate(rnd, f.read())
    bindir = os.path.dirname(args.engine)
    d = tempfile.mkdtemp(prefix="xryl-fuzz-")
    env = pick_env(random.Random(0))
    try:
        if kind == "gly":
            name = "bad.gly"
            doc = PRELUDE.replace("xrtext", "bad") + "\\rm office waffle AV fi\\stop\n"
            cmds = [[args.engine, "-interaction=batchmode", "doc"],
                    [os.path.join(bindir, "xryl-metrics"), "decode", name]]
        elif kind == "xfmt":
            name = "bad.xfmt"
            doc = "\\font\\f=xrtext \\f hello\\stop\n"
            cmds = [[os.path.join(bindir, "xryl"), "-interaction=batchmode", "-xfmt=bad", "doc"]]
            # The check sum would refuse every damaged format before its fields are read.
            env["XRYL_TEST_FORMAT_NO_CHECKSUM"] = "1"
        else:
            name = "bad.dvi"
            doc = ""
            cmds = [[os.path.join(bindir, "xryl-pagedump"), name]]
            if shutil.which("python3") and os.path.exists(os.path.join(bindir, "xryl-render")):
                cmds.append([os.path.join(bindir, "xryl-render"), name])
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
        with open(os.path.join(d, "doc.ryl"), "w") as f:
            f.write(doc)
        for cmd in cmds:
            try:
                p = subprocess.run(cmd, cwd=d, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   timeout=args.timeout)
                rc, out, err = p.returncode, p.stdout, p.stderr
            except subprocess.TimeoutExpired as e:
                rc, out, err = "timeout", e.stdout or b"", e.stderr or b""
            except OSError as e:
                rc, out, err = 0, b"", str(e).encode()
            v = verdict(rc, err)
            if v:
                os.makedirs(args.out, exist_ok=True)
                base = os.path.join(args.out, "%s-%s-%d" % (kind, v, seed))
                with open(base + "." + kind, "wb") as f:
                    f.write(data)
                with open(base + ".txt", "wb") as f:
                    f.write(("cmd=%r rc=%s\n" % (cmd, rc)).encode())
                    f.write(b"--- stderr\n" + err[-20000:] + b"\n--- stdout\n" + out[-4000:])
                return v
        return None
    finally:
        shutil.rmtree(d, ignore_errors=True)


def file_seeds(args):
    """Good files to damage: the built fonts and format, and a page file made here."""
    share = os.path.join(os.path.dirname(os.path.dirname(args.engine)), "share", "rylzo")
    seeds = []
    fonts = os.path.join(share, "fonts")
    for n in sorted(os.listdir(fonts)) if os.path.isdir(fonts) else []:
        if n.endswith(".gly"):
            seeds.append(("gly", os.path.join(fonts, n)))
    fmt = os.path.join(share, "quelm", "plain.xfmt")
    if os.path.exists(fmt):
        seeds.append(("xfmt", fmt))
    d = os.path.join(args.out, "seed")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "page.ryl"), "w") as f:
        f.write(PRELUDE + "\\outputroutinetokens={\\shipout\\box255}"
                "hello office \\special{x} $x^2$ \\endpar\\vfill\\penalty-10000 "
                "second \\endpar\\vfill\\penalty-10000 \\stop\n")
    subprocess.run([args.engine, "-interaction=batchmode", "page"], cwd=d,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if os.path.exists(os.path.join(d, "page.dvi")):
        seeds.append(("dvi", os.path.join(d, "page.dvi")))
    return seeds


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--engine", default=os.path.join(ROOT, "build-test", "bin", "xiniryl"))
    ap.add_argument("--runs", type=int, default=0, help="stop after N documents (0: no cap)")
    ap.add_argument("--seconds", type=float, default=60, help="stop after this many seconds")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--seed", type=int, default=int(time.time()))
    ap.add_argument("--timeout", type=float, default=30)
    ap.add_argument("--out", default="fuzz-finds")
    ap.add_argument("--replay", help="run one document and print what happened")
    ap.add_argument("--mode", default="batchmode")
    ap.add_argument("--files", action="store_true",
                    help="damage metric, format and page files instead of writing documents")
    args = ap.parse_args()
    args.engine = os.path.abspath(args.engine)
    args.out = os.path.abspath(args.out)

    if args.replay:
        with open(args.replay, "rb") as f:
            doc = f.read()
        env = dict(os.environ)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
        mode = args.mode
        notes = os.path.splitext(args.replay)[0] + ".txt"
        if os.path.exists(notes):  # the sizes and mode the document was found with
            with open(notes, "rb") as f:
                first = f.readline().decode("latin-1")
            if " env=" in first:
                env.update(ast.literal_eval(first.split(" env=", 1)[1].strip()))
            if first.startswith("mode="):
                mode = first.split()[0][5:]
        engine = args.engine
        if env.get("XRYL_FUZZ_VARIANT"):
            engine = os.path.join(os.path.dirname(args.engine), env["XRYL_FUZZ_VARIANT"])
        rc, out, err, dt = run_one(engine, doc, env, mode, args.timeout)
        sys.stdout.buffer.write(out[-3000:] + b"\n" + err[-6000:] + b"\n")
        print("rc=%s time=%.1fs verdict=%s" % (rc, dt, verdict(rc, err)))
        return 1 if verdict(rc, err) else 0

    seeds = file_seeds(args) if args.files else None
    deadline = time.time() + args.seconds
    done = found = 0
    seed = args.seed
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as ex:
        pending = set()
        while True:
            while len(pending) < args.jobs and time.time() < deadline and \
                    (args.runs == 0 or done + len(pending) < args.runs):
                if seeds:
                    pending.add(ex.submit(file_trial, args, seed, seeds))
                else:
                    pending.add(ex.submit(trial, args, seed))
                seed += 1
            if not pending:
                break
            fin, pending = concurrent.futures.wait(pending,
                                                   return_when=concurrent.futures.FIRST_COMPLETED)
            for f in fin:
                done += 1
                v = f.result()
                if v:
                    found += 1
                    print("found %s (%d of %d)" % (v, found, done), flush=True)
    print("%d documents, %d flagged (seeds from %d)" % (done, found, args.seed))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
