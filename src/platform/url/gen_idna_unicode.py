#!/usr/bin/env python3
"""Writes idna_unicode_table.inc: the Unicode character properties that IDNA processing reads besides
the mapping table (general category Mark, canonical combining class, bidi class, joining type, the
NFC quick check) and the canonical decompositions and compositions for NFC.

It reads the Unicode Character Database's own text files from UCD_DIR, the folder that Debian's
unicode-data package installs as /usr/share/unicode (17.0.0 is in Debian's unstable suite; the
package can be fetched with `apt-get download unicode-data` and unpacked with `dpkg-deb -x`):
    python3 src/platform/url/gen_idna_unicode.py UCD_DIR > src/platform/url/idna_unicode_table.inc
It refuses data of another Unicode version than the mapping table's (idna_table.inc, from
gen_idna_table.py): every answer of the IDNA code must come from one version. The output is checked
in, so building needs neither Python nor the data.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MAX_CP = 0x110000
BLOCK = 128

# Same order as BidiClass and JoiningType in idna_unicode.hpp.
BIDI = ["L", "R", "AL", "EN", "ES", "ET", "AN", "CS", "NSM", "BN", "B", "S", "WS", "ON",
        "LRE", "LRO", "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"]
BIDI_LONG = {
    "Left_To_Right": "L", "Right_To_Left": "R", "Arabic_Letter": "AL", "European_Terminator": "ET",
}
JOINING = ["U", "L", "R", "D", "C", "T"]
JOINING_LONG = {"Non_Joining": "U"}
QC = {"Y": 0, "M": 1, "N": 2}

HANGUL_FIRST, HANGUL_LAST = 0xAC00, 0xD7A3


def data_lines(path):
    """Yields (first, last, fields) for each data line of a UCD file."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split(";")]
            cps = fields[0].split("..")
            yield int(cps[0], 16), int(cps[-1], 16), fields[1:]


def missing_lines(path):
    """Yields (first, last, value) for each @missing line (the defaults for unlisted code points)."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"#\s*@missing:\s*([0-9A-F]+)\.\.([0-9A-F]+);\s*(\S+)", line)
            if m:
                yield int(m.group(1), 16), int(m.group(2), 16), m.group(3)


def file_version(path):
    with open(path, encoding="utf-8") as f:
        m = re.match(r"# \S+-(\d+\.\d+\.\d+)\.txt", f.readline())
    if not m:
        raise SystemExit("%s: no version in its first line" % path)
    return m.group(1)


def mapping_table_version():
    with open(os.path.join(HERE, "idna_table.inc"), encoding="utf-8") as f:
        m = re.search(r'kIdnaUnicodeVersion\[\] = "([^"]+)"', f.read())
    if not m:
        raise SystemExit("idna_table.inc states no Unicode version")
    return m.group(1)


def mapping_table_statuses():
    """The status of every code point in idna_table.inc (0 valid ... 4 disallowed)."""
    with open(os.path.join(HERE, "idna_table.inc"), encoding="utf-8") as f:
        rows = [(int(m.group(1), 16), int(m.group(2)))
                for m in re.finditer(r"^    \{0x([0-9A-F]+), (\d), \d+, \d+\},$", f.read(), re.M)]
    statuses = [None] * MAX_CP
    for i, (start, status) in enumerate(rows):
        end = rows[i + 1][0] if i + 1 < len(rows) else MAX_CP
        statuses[start:end] = [status] * (end - start)
    return statuses


def check_mapping_matches(ucd, version, unassigned):
    """The version line of idna_table.inc could be wrong; its content cannot: every code point that
    this UCD leaves unassigned must be disallowed there, and some of this version's new characters
    must not be."""
    statuses = mapping_table_statuses()
    wrong = [cp for cp in unassigned if statuses[cp] != 4]
    if wrong:
        raise SystemExit("idna_table.inc allows U+%04X, unassigned in UCD %s" % (wrong[0], version))
    major_minor = ".".join(version.split(".")[:2])
    new = [cp for first, last, fields in data_lines(os.path.join(ucd, "DerivedAge.txt"))
           if fields[0] == major_minor for cp in range(first, last + 1)]
    if new and all(statuses[cp] == 4 for cp in new):
        raise SystemExit("idna_table.inc disallows every character new in %s: it is older" % version)


def enumerated(ucd, name, values, long_names):
    """A per-code-point list for an enumerated property from an extracted Derived*.txt file."""
    path = os.path.join(ucd, "extracted", name)
    table = [None] * MAX_CP
    for first, last, value in missing_lines(path):
        value = long_names.get(value, value)
        if value not in values:
            raise SystemExit("%s: unknown default %s" % (name, value))
        table[first:last + 1] = [values.index(value)] * (last - first + 1)
    for first, last, fields in data_lines(path):
        if fields[0] not in values:
            raise SystemExit("%s: unknown value %s" % (name, fields[0]))
        table[first:last + 1] = [values.index(fields[0])] * (last - first + 1)
    if None in table:
        raise SystemExit("%s leaves code points without a value" % name)
    return table


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    ucd = sys.argv[1]
    files = ["DerivedAge.txt", "DerivedNormalizationProps.txt", "extracted/DerivedBidiClass.txt",
             "extracted/DerivedJoiningType.txt", "extracted/DerivedCombiningClass.txt",
             "extracted/DerivedGeneralCategory.txt"]
    versions = {file_version(os.path.join(ucd, f)) for f in files}
    if len(versions) != 1:
        raise SystemExit("the UCD files are of several versions: %s" % sorted(versions))
    version = versions.pop()
    if version != mapping_table_version():
        raise SystemExit("UCD %s, but idna_table.inc is Unicode %s: regenerate both from one version"
                         % (version, mapping_table_version()))

    ccc = [0] * MAX_CP
    for first, last, fields in data_lines(os.path.join(ucd, "extracted", "DerivedCombiningClass.txt")):
        ccc[first:last + 1] = [int(fields[0])] * (last - first + 1)
    mark = [False] * MAX_CP
    unassigned = []
    for first, last, fields in data_lines(os.path.join(ucd, "extracted", "DerivedGeneralCategory.txt")):
        if fields[0] in ("Mn", "Mc", "Me"):
            mark[first:last + 1] = [True] * (last - first + 1)
        elif fields[0] == "Cn":
            unassigned.extend(range(first, last + 1))
    check_mapping_matches(ucd, version, unassigned)
    bidi = enumerated(ucd, "DerivedBidiClass.txt", BIDI, BIDI_LONG)
    joining = enumerated(ucd, "DerivedJoiningType.txt", JOINING, JOINING_LONG)
    nfc_qc = [0] * MAX_CP
    full_exclusion = set()
    for first, last, fields in data_lines(os.path.join(ucd, "DerivedNormalizationProps.txt")):
        if fields[0] == "NFC_QC":
            nfc_qc[first:last + 1] = [QC[fields[1]]] * (last - first + 1)
        elif fields[0] == "Full_Composition_Exclusion":
            full_exclusion.update(range(first, last + 1))

    # Canonical decompositions from UnicodeData.txt (mappings without a <tag> are canonical).
    raw = {}
    with open(os.path.join(ucd, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            cp = int(fields[0], 16)
            if int(fields[3]) != ccc[cp]:
                raise SystemExit("U+%04X: UnicodeData.txt and DerivedCombiningClass.txt disagree" % cp)
            if fields[5] and not fields[5].startswith("<"):
                raw[cp] = [int(x, 16) for x in fields[5].split()]

    def full(cp):
        if cp not in raw:
            return [cp]
        return [y for x in raw[cp] for y in full(x)]

    decompositions = sorted((cp, full(cp)) for cp in raw)
    compositions = sorted((m[0], m[1], cp) for cp, m in raw.items()
                          if len(m) == 2 and cp not in full_exclusion)

    # The C++ side takes text below U+0300 as NFC without a look-up, and looks for decompositions
    # only from U+00C0 on; both are sound only while the data says so.
    for cp in range(0x300):
        if ccc[cp] or nfc_qc[cp]:
            raise SystemExit("U+%04X below U+0300 has a combining class or fails the NFC check" % cp)
    if any(cp < 0xC0 for cp in raw):
        raise SystemExit("a canonical decomposition below U+00C0")

    # Property records, and a two-stage table from code point to record.
    records = []
    record_index = {}
    per_cp = []
    for cp in range(MAX_CP):
        rec = (ccc[cp], bidi[cp], joining[cp], (1 if mark[cp] else 0) | (nfc_qc[cp] << 1))
        if rec not in record_index:
            record_index[rec] = len(records)
            records.append(rec)
        per_cp.append(record_index[rec])
    if len(records) > 0xFFFF:
        raise SystemExit("too many distinct property records")
    blocks = []
    block_index = {}
    stage1 = []
    for start in range(0, MAX_CP, BLOCK):
        block = tuple(per_cp[start:start + BLOCK])
        if block not in block_index:
            block_index[block] = len(blocks)
            blocks.append(block)
        stage1.append(block_index[block])
    record_type = "std::uint8_t" if len(records) <= 0x100 else "std::uint16_t"

    text = []
    text_index = []
    for cp, seq in decompositions:
        text_index.append((cp, len(text), len(seq)))
        text.extend(seq)
    if len(text) > 0xFFFF or max(len(seq) for _, seq in decompositions) > 0xFF:
        raise SystemExit("the decompositions outgrow Decomposition's offset or length")

    out = []
    out.append("// Generated by gen_idna_unicode.py from the Unicode Character Database %s." % version)
    out.append("// Do not edit by hand.")
    out.append("inline constexpr char kUnicodeDataVersion[] = \"%s\";" % version)
    out.append("")
    for i, name in enumerate(BIDI):
        out.append("static_assert(static_cast<int>(BidiClass::k%s) == %d);" % (name, i))
    for i, name in enumerate(JOINING):
        out.append("static_assert(static_cast<int>(JoiningType::k%s) == %d);" % (name, i))
    out.append("")
    out.append("// {canonical combining class, bidi class, joining type, flags: 1 mark, 2 and 4 NFC quick check}")
    out.append("inline constexpr CodePointProps kPropsRecords[] = {")
    for c, b, j, fl in records:
        out.append("    {%d, BidiClass::k%s, JoiningType::k%s, %d}," % (c, BIDI[b], JOINING[j], fl))
    out.append("};")
    out.append("inline constexpr std::size_t kPropsBlockSize = %d;" % BLOCK)
    out.append("// Per %d code points: the block of kPropsBlocks that holds their record numbers." % BLOCK)
    out.append("inline constexpr std::uint16_t kPropsBlockIndex[] = {")
    for i in range(0, len(stage1), 16):
        out.append("    " + " ".join("%d," % x for x in stage1[i:i + 16]))
    out.append("};")
    out.append("inline constexpr %s kPropsBlocks[] = {" % record_type)
    flat = [x for b in blocks for x in b]
    for i in range(0, len(flat), 32):
        out.append("    " + " ".join("%d," % x for x in flat[i:i + 32]))
    out.append("};")
    out.append("")
    out.append("// Full canonical decompositions (Hangul syllables are decomposed by rule): code point,")
    out.append("// offset and length in kDecompositionText.")
    out.append("inline constexpr Decomposition kDecompositions[] = {")
    for cp, off, length in text_index:
        out.append("    {0x%X, %d, %d}," % (cp, off, length))
    out.append("};")
    out.append("inline constexpr char32_t kDecompositionText[] = {")
    for i in range(0, len(text), 12):
        out.append("    " + " ".join("0x%X," % x for x in text[i:i + 12]))
    out.append("};")
    out.append("// Primary composites (Hangul by rule): first, second, composite; sorted by the pair.")
    out.append("inline constexpr Composition kCompositions[] = {")
    for a, b, c in compositions:
        out.append("    {0x%X, 0x%X, 0x%X}," % (a, b, c))
    out.append("};")
    print("\n".join(out))


if __name__ == "__main__":
    main()
