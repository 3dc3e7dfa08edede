#!/usr/bin/python3
"""Prints what an independent reader (openpyxl) sees in a workbook, one line per cell:

sheet <TAB> cell <TAB> value <TAB> number format <TAB> font <TAB> size <TAB> bold <TAB> fill <TAB> left border <TAB> bottom border

then "book <TAB> media <TAB> count of pictures" and one line per set column "sheet <TAB> width <TAB> column <TAB> width".
A value is printed with repr() so that texts, numbers and dates stay apart.

With --mail, FILE is a raw message: its decoded subject and the names of its attachments are printed
first ("mail <TAB> subject <TAB> text", "mail <TAB> attachment <TAB> name"), then the cells of its
first .XLSX attachment. The HTML body, on one line, is "mail <TAB> html <TAB> text".
"""
import email
import email.policy
import io
import sys
import zipfile

import openpyxl


def colour(c):
    if c is None:
        return ""
    if c.type == "rgb":
        return str(c.rgb)
    if c.type == "indexed":
        return "indexed:%s" % c.indexed
    return "%s:%s" % (c.type, c.value)


def workbook_of_mail(path):
    with open(path, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    print("\t".join(["mail", "subject", str(message["subject"])]))
    found = None
    for part in message.walk():
        if part.get_content_type() == "text/html":
            html = part.get_content()
            print("\t".join(["mail", "html", html.replace("\r", " ").replace("\n", " ").replace("\t", " ")]))
        name = part.get_filename()
        if name:
            print("\t".join(["mail", "attachment", name]))
            if found is None and name.upper().endswith(".XLSX"):
                found = part.get_payload(decode=True)
    return io.BytesIO(found) if found is not None else None


def main():
    source = sys.argv[-1]
    if sys.argv[1] == "--mail":
        source = workbook_of_mail(source)
        if source is None:
            return
    book = openpyxl.load_workbook(source)
    # Pictures are counted from the package itself: openpyxl keeps them only with an imaging library.
    with zipfile.ZipFile(source) as package:
        media = [n for n in package.namelist() if n.startswith("xl/media/")]
    print("\t".join(["book", "media", str(len(media))]))
    for ws in book.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is None and not cell.has_style:
                    continue
                fill = cell.fill.patternType or ""
                if fill:
                    fill += ":" + colour(cell.fill.fgColor)
                print("\t".join([ws.title, cell.coordinate, repr(cell.value), cell.number_format, str(cell.font.name),
                                 "%g" % cell.font.sz, str(bool(cell.font.b)), fill, str(cell.border.left.style),
                                 str(cell.border.bottom.style)]))
        for key, dim in sorted(ws.column_dimensions.items()):
            if dim.width:
                print("\t".join([ws.title, "width", key, "%g" % dim.width]))


if __name__ == "__main__":
    main()
