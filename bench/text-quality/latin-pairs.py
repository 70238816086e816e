#!/usr/bin/env python3
"""Builds the table of Latin letter pairs that real text has, for
src/formats/pdf/pdf_text_quality.cpp, from the sound text of the corpus's
word-processor documents and its ground truth (DOCX, ODT, truth/*.txt: their text is typed, not extracted
from glyphs, so it is sound in every language they hold).

  bench/text-quality/latin-pairs.py /work/shared/corpus > pairs.txt

Prints 26 lines of 26 characters: '1' where the pair (row letter, column
letter, never the same) makes at least 1 in 5000 of the pairs seen, '0' elsewhere."""
import re, sys, unicodedata, zipfile, pathlib
from collections import Counter

root = pathlib.Path(sys.argv[1])
counts = Counter()
total = 0
def add(text):
    global total
    text = unicodedata.normalize('NFD', text.lower())
    text = ''.join(c for c in text if unicodedata.category(c) != 'Mn')
    for word in re.findall(r'[a-z]+', text):
        for a, b in zip(word, word[1:]):
            if a != b:  # a doubled letter says little either way
                counts[a + b] += 1
                total += 1
for path in sorted(list(root.glob('docx/*.docx')) + list(root.glob('odt/*.odt'))):
    try:
        with zipfile.ZipFile(path) as z:
            part = 'word/document.xml' if path.suffix == '.docx' else 'content.xml'
            xml = z.read(part).decode('utf-8', 'replace')
    except Exception:
        continue
    # Paragraphs apart, the runs of a word together.
    xml = re.sub(r'</(w:p|text:p|text:h)>', ' ', xml)
    add(re.sub(r'<[^>]+>', '', xml))
for path in sorted(root.glob('truth/*.txt')):
    add(path.read_text('utf-8', 'replace'))
letters = 'abcdefghijklmnopqrstuvwxyz'
print('# %d pairs seen' % total, file=sys.stderr)
for a in letters:
    print(''.join('1' if counts[a + b] * 5000 >= total else '0' for b in letters))
