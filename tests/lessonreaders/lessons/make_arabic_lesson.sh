#!/bin/bash
# Remakes arabic.pdf from arabic.txt with LibreOffice (libreoffice-writer-nogui): a lesson whose
# right-to-left lines and diacritics show how far a PDF reading strays from its source.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
soffice --headless --convert-to pdf --outdir "$here" "$here/arabic.txt" >/dev/null
