#pragma once

#include "ZipArchive.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

// Lesson documents made to cost a reader as much as they can, each at a size of the caller's
// choosing: small ones show that a bound holds, large ones what a bound saves.
namespace hostile_lessons {

inline QByteArray pdf_of_objects(const QList<QByteArray>& objects) {
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype index = 0; index < objects.size(); ++index) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    const qsizetype table = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    return pdf + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
}

inline QByteArray pdf_stream(const QByteArray& dictionary, const QByteArray& content) {
    return "<< " + dictionary + " /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
           content + "\nendstream";
}

// One page whose form XObjects each draw the next one fan_out times, each time a little further
// on, depth forms deep: fan_out to the power of depth leaves, each drawing leaf (by default the
// two letters "ab").
inline QByteArray nested_form_pdf(int depth, int fan_out,
                                  const QByteArray& leaf = "BT /F 12 Tf 72 72 Td (ab) Tj ET") {
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /X 6 0 "
        "R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", pdf_stream("", "/X Do")};
    const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 612 792]";
    QByteArray drawings;
    for (int time = 0; time < fan_out; ++time)
        drawings += "q 1 0 0 1 " + QByteArray::number(time * 3) + ' ' +
                    QByteArray::number(time * 5) + " cm /X Do Q ";
    for (int level = 0; level < depth; ++level) {
        const QByteArray next = QByteArray::number(objects.size() + 2);
        objects.append(
            pdf_stream(form + " /Resources << /XObject << /X " + next + " 0 R >> >>", drawings));
    }
    objects.append(pdf_stream(form + " /Resources << /Font << /F 4 0 R >> >>", leaf));
    return pdf_of_objects(objects);
}

// A PDF of that many pages, each the word "word": the pages share one content stream and one
// font, so that a document of thousands of pages costs poppler little more than its page tree.
inline QByteArray many_pages_pdf(int pages) {
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", QByteArray(),
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                              pdf_stream("", "BT /F 12 Tf 72 72 Td (word) Tj ET")};
    const qsizetype first_page = objects.size() + 1;
    QByteArray kids;
    for (int page = 0; page < pages; ++page) {
        kids += QByteArray::number(first_page + page) + " 0 R ";
        objects.append("<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    }
    objects[1] = "<< /Type /Pages /MediaBox [0 0 612 792] /Resources << /Font << /F 3 0 R >> >> "
                 "/Count " +
                 QByteArray::number(pages) + " /Kids [" + kids + "] >>";
    return pdf_of_objects(objects);
}

// A PDF whose reading takes hours of processor time and no more memory than a small one: a
// hundred million drawings of nothing.
inline QByteArray endless_pdf() {
    return nested_form_pdf(8, 10, "q Q");
}

inline QByteArray document_archive(const QString& member, const QByteArray& xml) {
    return ZipArchive::write({{member, xml}}, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
}

// count tags made of opening, a number and closing, each number its own, so that the archive's
// compression ratio bound does not refuse them first.
inline QByteArray numbered_tags(qsizetype count, const QByteArray& opening,
                                const QByteArray& closing) {
    QByteArray tags;
    tags.reserve(count * (opening.size() + closing.size() + 6));
    for (qsizetype index = 0; index < count; ++index)
        tags += opening + QByteArray::number(index, 36) + closing;
    return tags;
}

// A Word document whose body opens elements that never close.
inline QByteArray unclosed_docx(qsizetype elements) {
    return document_archive(
        "word/document.xml",
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body>" +
            numbered_tags(elements, "<w:p w:rsidR=\"", "\">"));
}

// An OpenDocument file of paragraphs nested in each other.
inline QByteArray nested_odt(qsizetype paragraphs) {
    return document_archive(
        "content.xml", "<office:document-content "
                       "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                       "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                       "<office:text>" +
                           numbered_tags(paragraphs, "<text:p text:id=\"", "\">") + "a" +
                           QByteArray("</text:p>").repeated(paragraphs) +
                           "</office:text></office:body></office:document-content>");
}

// A PDF page whose content stream, deflated in the file, inflates to about bytes bytes of text
// drawn in one place.
inline QByteArray inflating_pdf(qsizetype bytes) {
    const QByteArray shown = "(ab) Tj ";
    const QByteArray content =
        "BT /F 12 Tf 72 72 Td " + shown.repeated(bytes / shown.size()) + "ET";
    return pdf_of_objects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F 4 0 R "
         ">> >> /Contents 5 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         pdf_stream("/Filter /FlateDecode", qCompress(content, 9).mid(4))});
}

// A Word document whose one paragraph has that many attributes, or namespace declarations.
inline QByteArray many_attributes_docx(int attributes, bool namespaces = false) {
    QByteArray tag = "<w:p";
    for (int index = 0; index < attributes; ++index)
        tag += (namespaces ? " xmlns:n" : " a") + QByteArray::number(index) + "=\"\"";
    return document_archive(
        "word/document.xml",
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body>" +
            tag + "><w:r><w:t>text</w:t></w:r></w:p></w:body></w:document>");
}

inline void put_little_endian(QByteArray& bytes, qsizetype at, int size, quint64 value) {
    for (int index = 0; index < size; ++index)
        bytes[at + index] = char((value >> (8 * index)) & 0xff);
}

// A small archive whose end record lists that many entries (a ZIP64 end record past 65,534),
// as an archive of that many entries would.
inline QByteArray archive_listing(quint64 entries, const QString& member = "word/document.xml") {
    QByteArray archive = document_archive(member, "<x/>");
    const qsizetype end = archive.lastIndexOf("PK\x05\x06");
    if (entries < 0xffff) {
        put_little_endian(archive, end + 8, 2, entries);
        put_little_endian(archive, end + 10, 2, entries);
        return archive;
    }
    QByteArray zip64(56, '\0');
    zip64.replace(0, 4, "PK\x06\x06");
    put_little_endian(zip64, 4, 8, 44);
    put_little_endian(zip64, 24, 8, entries);
    put_little_endian(zip64, 32, 8, entries);
    QByteArray locator(20, '\0');
    locator.replace(0, 4, "PK\x06\x07");
    put_little_endian(locator, 8, 8, quint64(end));
    put_little_endian(locator, 16, 4, 1);
    QByteArray record = archive.mid(end);
    put_little_endian(record, 8, 2, 0xffff);
    put_little_endian(record, 10, 2, 0xffff);
    return archive.left(end) + zip64 + locator + record;
}

} // namespace hostile_lessons
