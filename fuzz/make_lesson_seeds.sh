#!/bin/bash
# Remakes the seeds of the lesson-reader and template fuzz targets with real writers (pandoc,
# LibreOffice, python3-docx, odfpy): bash fuzz/make_lesson_seeds.sh BUILD_DIR
# The template seeds are the packages the build made in BUILD_DIR/bin/resources.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: fuzz/make_lesson_seeds.sh BUILD_DIR}
corpus=$root/fuzz/corpus
lessons=$root/tests/activities/lessons
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$corpus"/{lesson_text,lesson_docx,lesson_odt,lesson_pdf,lesson_docx_xml,lesson_odt_xml,template_reading}

cat >"$work/lesson.md" <<'TEXT'
# Photosynthesis

Plants turn *light*, water and carbon dioxide into sugar and oxygen.

| Part | Role |
|------|------|
| Leaf | catches light |

- Chlorophyll is green.
- Stomata let gases in and out.
TEXT
pandoc "$work/lesson.md" -o "$corpus/lesson_docx/pandoc.docx"
pandoc "$work/lesson.md" -o "$corpus/lesson_odt/pandoc.odt"
pandoc "$work/lesson.md" -t plain -o "$corpus/lesson_text/pandoc.txt"
/usr/bin/python3 - "$corpus/lesson_docx/python-docx.docx" <<'PY'
import sys
import docx
document = docx.Document()
document.add_heading("Cells", 1)
document.add_paragraph("Every living thing is made of cells.")
document.add_paragraph("")
document.add_table(rows=1, cols=2).cell(0, 0).text = "nucleus"
document.save(sys.argv[1])
PY
cp "$lessons/paragraphs.docx" "$corpus/lesson_docx/libreoffice.docx"
cp "$lessons/paragraphs.odt" "$corpus/lesson_odt/odfpy.odt"
cp "$lessons/encrypted.pdf" "$corpus/lesson_pdf/encrypted.pdf"
soffice --headless --convert-to odt --outdir "$work" "$lessons/paragraphs.docx" >/dev/null 2>&1
cp "$work/paragraphs.odt" "$corpus/lesson_odt/libreoffice.odt"
soffice --headless --convert-to pdf --outdir "$work" "$lessons/paragraphs.odt" >/dev/null 2>&1
cp "$work/paragraphs.pdf" "$corpus/lesson_pdf/libreoffice.pdf"
soffice --headless --convert-to "txt:Text (encoded):UTF8,CRLF" --outdir "$work" \
    "$lessons/paragraphs.odt" >/dev/null 2>&1
cp "$work/paragraphs.txt" "$corpus/lesson_text/libreoffice-crlf.txt"
iconv -f UTF-8 -t LATIN1 <<<"Café, crème brûlée" >"$corpus/lesson_text/latin1.txt"
# The documents' XML alone, for the targets that wrap it in a valid archive.
for docx in "$corpus"/lesson_docx/*.docx; do
    unzip -p "$docx" word/document.xml >"$corpus/lesson_docx_xml/$(basename "$docx" .docx).xml"
done
for odt in "$corpus"/lesson_odt/*.odt; do
    unzip -p "$odt" content.xml >"$corpus/lesson_odt_xml/$(basename "$odt" .odt).xml"
done
number=0
for package in "$build"/bin/resources/*; do
    case $package in *.ico | *.png) continue ;; esac
    number=$((number + 1))
    cp "$package" "$corpus/template_reading/template-$number.h5p"
done
