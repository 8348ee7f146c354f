#!/usr/bin/python3
"""The listing benchmark's table (bench/report_bench.cpp) drawn with reportlab, for comparison.

The same rows as report_bench makes (number, "Cliente N Comércio Ltda", amount, date), the same
A4 portrait page with 10 mm margins and the same band heights, so the same number of pages: a
title, the column headings (bold) and the footer's texts on every page, one line of four texts a
row, each text placed with canvas.drawString (drawRightString for the right-aligned columns, which
measures the text and calls drawString). The fonts are Liberation Sans (metric-compatible Arial),
embedded as subsets as Qt's PDF writer embeds them; --standard-fonts uses reportlab's built-in
Helvetica instead, which is not embedded. No fills, rules or logo: texts only, as the floor peer
of report_bench draws them.

Prints one line: reportlab pages_per_s=<median> min=<...> max=<...> pages=<n> rows=<n> runs=<n>
Rows: VIRNO_BENCH_ROWS (default 10000). Needs python3-reportlab (Debian).
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

POINTS_PER_PIXEL = 72.0 / 96.0  # layouts are in 96-dpi pixels, as the report kit's
MM = 72.0 / 25.4
PAGE_WIDTH, PAGE_HEIGHT = 210 * MM, 297 * MM
MARGIN = 10 * MM
PRINTABLE_HEIGHT_PX = 1046  # 277 mm at 96 dpi in whole pixels, as the report kit takes it

# The listing's bands (framework/C_Listagem5.cpp, C_Relatorio_Default5.cpp), in pixels.
HEADER_HEIGHT, COLUMN_HEADER_HEIGHT, DETAIL_HEIGHT, FOOTER_HEIGHT = 66, 20, 17, 33
BAND_WIDTH_PX = 718
# (heading, left, width, right-aligned) of the four columns.
COLUMNS = [("CODIGO", 1, 70, True), ("NOME", 81, 300, False), ("LIMITE", 391, 100, True),
           ("CADASTRO", 501, 90, False)]
FONT_SIZE, TITLE_SIZE = 10, 14
ASCENT = 0.905  # Arial's ascent, in ems: the text's top at its frame's top

LIBERATION = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"
LIBERATION_BOLD = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"


def fonts(standard):
    if standard:
        return "Helvetica", "Helvetica-Bold"
    pdfmetrics.registerFont(TTFont("LiberationSans", LIBERATION))
    pdfmetrics.registerFont(TTFont("LiberationSans-Bold", LIBERATION_BOLD))
    return "LiberationSans", "LiberationSans-Bold"


def row_texts(number):
    """The four texts of a row, as report_bench's table holds and formats them."""
    amount = 1000.0 + (number % 97) * 12.5
    amount_text = ("%.2f" % amount).rstrip("0").rstrip(".")
    date = "%02d/%02d/2024" % (number % 28 + 1, number % 12 + 1)
    return [str(number), "Cliente %d Comércio Ltda" % number, amount_text, date]


class Page:
    """Places texts by their frame's top-left corner in report pixels from the printable area."""

    def __init__(self, pdf):
        self.pdf = pdf
        self.font = None

    def text(self, font, size, left_px, top_px, width_px, text, right=False):
        if self.font != (font, size):
            self.pdf.setFont(font, size)
            self.font = (font, size)
        x = MARGIN + (left_px + (width_px if right else 0)) * POINTS_PER_PIXEL
        y = PAGE_HEIGHT - MARGIN - top_px * POINTS_PER_PIXEL - ASCENT * size
        if right:
            self.pdf.drawRightString(x, y, text)
        else:
            self.pdf.drawString(x, y, text)


def draw_listing(path, rows, regular, bold):
    pdf = canvas.Canvas(path, pagesize=(PAGE_WIDTH, PAGE_HEIGHT), pageCompression=1)
    pdf.setTitle("Visualização")
    body = PRINTABLE_HEIGHT_PX - HEADER_HEIGHT - COLUMN_HEADER_HEIGHT - FOOTER_HEIGHT
    per_page = body // DETAIL_HEIGHT
    pages = 0
    for first in range(1, rows + 1, per_page):
        pages += 1
        page = Page(pdf)
        page.text(regular, TITLE_SIZE, 0, 40, BAND_WIDTH_PX, "Clientes", right=True)
        for heading, left, width, right in COLUMNS:
            page.text(bold, FONT_SIZE, left, HEADER_HEIGHT + 2, width, heading, right)
        top = HEADER_HEIGHT + COLUMN_HEADER_HEIGHT
        for number in range(first, min(first + per_page, rows + 1)):
            for (_, left, width, right), text in zip(COLUMNS, row_texts(number)):
                page.text(regular, FONT_SIZE, left, top + 1, width, text, right)
            top += DETAIL_HEIGHT
        footer = PRINTABLE_HEIGHT_PX - FOOTER_HEIGHT + 4
        page.text(regular, FONT_SIZE, 0, footer, 0, " VIRNO - Sistemas Corporativos")
        page.text(regular, FONT_SIZE, 393, footer, 0, "Emissão:")
        page.text(regular, FONT_SIZE, 451, footer, 0, "13/12/2026 10:00:00")
        page.text(regular, FONT_SIZE, 624, footer, 0, "Página:")
        page.text(regular, FONT_SIZE, 0, footer, BAND_WIDTH_PX, str(pages), right=True)
        pdf.showPage()
    pdf.save()
    return pages


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="timed runs (default 5)")
    parser.add_argument("--standard-fonts", action="store_true",
                        help="reportlab's Helvetica, not embedded, in place of Liberation Sans")
    args = parser.parse_args()
    rows = int(os.environ.get("VIRNO_BENCH_ROWS", "10000"))
    regular, bold = fonts(args.standard_fonts)
    with tempfile.TemporaryDirectory(prefix="reportlab-listing-") as folder:
        path = os.path.join(folder, "listing.pdf")
        draw_listing(path, max(1, rows // 10), regular, bold)  # fonts and caches settle
        rates, pages = [], 0
        for _ in range(args.runs):
            start = time.perf_counter()
            pages = draw_listing(path, rows, regular, bold)
            rates.append(pages / (time.perf_counter() - start))
    print("reportlab pages_per_s=%.1f min=%.1f max=%.1f pages=%d rows=%d runs=%d" %
          (statistics.median(rates), min(rates), max(rates), pages, rows, args.runs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
