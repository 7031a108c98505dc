#include "DocumentXml.h"
#include "FailingDevice.h"
#include "LessonDocumentXml.h"
#include "LessonReaderEntry.h"
#include "LessonReaderGuard.h"
#include "LessonTextLimit.h"
#include "OpenDocumentReader.h"
#include "WordDocumentReader.h"
#include "ZipArchive.h"

#include <QBuffer>
#include <QFile>
#include <QTest>

#include <new>
#include <stdexcept>

namespace {

using namespace lesson_document_xml;

const QDateTime reader_test_time(QDate(2001, 2, 3), QTime(4, 5, 6));

// A lesson file below tests/.
QByteArray lesson_fixture(const QString& name) {
    QFile file(QFINDTESTDATA("../" + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return file.readAll();
}

// Letters that compress about as well as prose, so no archive limit refuses them first.
QByteArray varied_letters(qsizetype size) {
    QByteArray letters(size, Qt::Uninitialized);
    quint32 state = 1;
    for (char& letter : letters) {
        state = state * 1103515245 + 12345;
        letter = char('a' + (state >> 16) % 26);
    }
    return letters;
}

// What an entry point hands back: the text, or "failed: " and the reason.
QString entry_result(LessonDocumentEntry entry, QIODevice& device) {
    QString text;
    QString error;
    return entry(&device, &text, &error) ? text : "failed: " + error;
}

// One Word paragraph of that many attributes.
QByteArray attributes_paragraph(int attributes) {
    QByteArray tag = "<w:p";
    for (int index = 0; index < attributes; ++index)
        tag += " a" + QByteArray::number(index) + "=\"\"";
    return tag + "><w:r><w:t>text</w:t></w:r></w:p>";
}

QByteArray attributes_xml(int attributes) {
    return word_xml(attributes_paragraph(attributes));
}

QString read_archive(LessonDocumentEntry entry, const QString& member, const QByteArray& xml) {
    QBuffer buffer;
    buffer.setData(ZipArchive::write({{member, xml}}, reader_test_time));
    buffer.open(QIODevice::ReadOnly);
    return entry_result(entry, buffer);
}

} // namespace

class TestDocumentReaders : public QObject {
    Q_OBJECT

private slots:
    void a_device_failing_half_way_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<FailingDevice::Access>("access");
        for (const auto access :
             {FailingDevice::Access::sequential, FailingDevice::Access::random}) {
            const char* way = access == FailingDevice::Access::random ? "seekable" : "stream";
            QTest::addRow("docx %s", way) << "activities/lessons/paragraphs.docx"
                                          << "docx" << access;
            QTest::addRow("odt %s", way) << "activities/lessons/paragraphs.odt"
                                         << "odt" << access;
            // Read further than half-way, unlike an encrypted one.
            QTest::addRow("pdf %s", way) << "lessonreaders/lessons/arabic.pdf"
                                         << "pdf" << access;
        }
    }
    void a_device_failing_half_way() {
        QFETCH(QString, fixture);
        QFETCH(QString, kind);
        QFETCH(FailingDevice::Access, access);
        const QByteArray bytes = lesson_fixture(fixture);
        FailingDevice device(bytes, bytes.size() / 2, "disk unplugged", access);
        QCOMPARE(entry_result(lesson_entry(kind), device),
                 "failed: Cannot read the file: disk unplugged");
    }

    void word_paragraphs_as_shown_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("runs, hyperlink and insertion")
            << QByteArray("<w:p><w:r><w:t xml:space=\"preserve\">a </w:t></w:r><w:hyperlink>"
                          "<w:r><w:t>link</w:t></w:r></w:hyperlink><w:ins><w:r><w:t> new</w:t>"
                          "</w:r></w:ins></w:p>")
            << "a link new";
        QTest::newRow("deleted and moved-away text left out")
            << QByteArray("<w:p><w:del><w:r><w:delText>gone</w:delText></w:r></w:del>"
                          "<w:moveFrom><w:r><w:t>moved</w:t></w:r></w:moveFrom>"
                          "<w:r><w:t>kept</w:t></w:r></w:p>")
            << "kept";
        QTest::newRow("tab stops are no tabs")
            << QByteArray("<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs>"
                          "</w:pPr><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>")
            << "a\tb";
        QTest::newRow("breaks and hyphen")
            << QByteArray("<w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:br w:type=\"page\"/>"
                          "<w:t>c</w:t><w:cr/><w:t>d</w:t><w:noBreakHyphen/><w:t>e</w:t></w:r>"
                          "</w:p>")
            << "a\nb\nc\nd-e";
        QTest::newRow("text box not read twice nor into the line")
            << QByteArray("<w:p><w:r><w:t>before</w:t></w:r><w:r><mc:AlternateContent>"
                          "<mc:Choice><w:drawing><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r>"
                          "</w:p></w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict>"
                          "<w:t>box</w:t></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>")
            << "before";
        QTest::newRow("paragraphs in tables and content controls are not body paragraphs")
            << QByteArray("<w:p/><w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc>"
                          "</w:tr></w:tbl><w:sdt><w:sdtContent><w:p><w:r><w:t>control</w:t>"
                          "</w:r></w:p></w:sdtContent></w:sdt><w:p><w:r><w:t>last</w:t></w:r>"
                          "</w:p>")
            << "\nlast";
        QTest::newRow("runs inside an element of another namespace")
            << QByteArray("<w:p><x:group xmlns:x=\"urn:example\"><w:r><w:t>grouped</w:t></w:r>"
                          "</x:group></w:p>")
            << "grouped";
        QTest::newRow("no body") << QByteArray() << "";
    }
    void word_paragraphs_as_shown() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(WordDocumentReader::body_text(word_xml(body)), expected);
    }

    void strict_word_namespace_is_read() {
        QCOMPARE(WordDocumentReader::body_text(
                     "<w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\">"
                     "<w:body><w:p><w:r><w:t>strict</w:t></w:r></w:p></w:body></w:document>"),
                 "strict");
    }

    void open_document_paragraphs_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces, tab, line break")
            << QByteArray("<text:p>a<text:s/>b<text:s text:c=\"3\"/>c<text:tab/>d"
                          "<text:line-break/>e</text:p>")
            << "a b   c\td\ne";
        QTest::newRow("headings excluded, list paragraphs included")
            << QByteArray("<text:h>Head</text:h><text:list><text:list-item><text:p>item</text:p>"
                          "</text:list-item></text:list><text:p/>")
            << "item\n";
        QTest::newRow("comments and tracked deletions left out")
            << QByteArray(
                   "<text:tracked-changes><text:changed-region><text:deletion><text:p>"
                   "gone</text:p></text:deletion></text:changed-region></text:tracked-changes>"
                   "<text:p>kept<office:annotation><text:p>comment</text:p>"
                   "</office:annotation></text:p>")
            << "kept";
    }
    void open_document_paragraphs() {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        QCOMPARE(OpenDocumentReader::paragraph_text(odt_xml(text)), expected);
    }

    void refused_documents_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("expected");
        const QByteArray laughs =
            "<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>";
        const QString docx = "docx";
        const QString odt = "odt";
        QTest::newRow("docx entity declarations")
            << docx << "word/document.xml"
            << word_xml("<w:p><w:r><w:t>&b;</w:t></w:r></w:p>", laughs)
            << "failed: The Word document has a DTD or entity declarations, which are not allowed";
        QTest::newRow("docx external entity")
            << docx << "word/document.xml"
            << word_xml("<w:p/>", "<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>")
            << "failed: The Word document has a DTD or entity declarations, which are not allowed";
        QTest::newRow("odt entity declarations")
            << odt << "content.xml" << odt_xml("<text:p>&b;</text:p>", laughs)
            << "failed: The OpenDocument file has a DTD or entity declarations, which are not "
               "allowed";
        QTest::newRow("docx not well-formed")
            << docx << "word/document.xml" << QByteArray("<document><body>")
            << "failed: The Word document is damaged: Premature end of document. at line 1";
        const QString too_long = "failed: " + LessonTextLimit::too_long_text();
        const QByteArray half(500'000, 'a');
        const QByteArray word_half = "<w:p><w:r><w:t>" + half + "</w:t></w:r></w:p>";
        const QByteArray odt_half = "<text:p>" + half + "</text:p>";
        QTest::newRow("odt with endless spaces")
            << odt << "content.xml"
            << odt_xml("<text:p><text:s text:c=\"9223372036854775807\"/></text:p>") << too_long;
        QTest::newRow("odt spaces one past the bound")
            << odt << "content.xml" << odt_xml("<text:p><text:s text:c=\"1000001\"/></text:p>")
            << too_long;
        QTest::newRow("docx paragraphs one past the bound")
            << docx << "word/document.xml" << word_xml(word_half + word_half) << too_long;
        QTest::newRow("odt paragraphs one past the bound")
            << odt << "content.xml" << odt_xml(odt_half + odt_half) << too_long;
        QTest::newRow("odt note paragraph one past the bound")
            << odt << "content.xml"
            << odt_xml("<text:p>" + half + "<text:note><text:note-body>" + odt_half +
                       "</text:note-body></text:note></text:p>")
            << too_long;
        // A character beyond 16 bits counts two units of the bound. Below the archive's
        // compression floor, so that only the bound refuses it.
        const QByteArray cjk_half = QByteArray("𠀀").repeated(10'000) + QByteArray(480'000, 'a');
        QTest::newRow("docx paragraphs with CJK beyond 16 bits one past the bound")
            << docx << "word/document.xml"
            << word_xml("<w:p><w:r><w:t>" + cjk_half + "</w:t></w:r></w:p><w:p><w:r><w:t>" +
                        cjk_half + "</w:t></w:r></w:p>")
            << too_long;
        QTest::newRow("docx text far longer than the parser may hold")
            << docx << "word/document.xml"
            << word_xml("<w:p><w:r><w:t>" + varied_letters(DocumentXml::max_token_bytes) +
                        "</w:t></w:r></w:p>")
            << too_long;
        const QByteArray past_a_token = varied_letters(DocumentXml::max_token_bytes + (1 << 20));
        QTest::newRow("docx tag far longer than the parser may hold")
            << docx << "word/document.xml"
            << word_xml("<w:p w:rsidR=\"" + past_a_token + "\"><w:r><w:t>a</w:t></w:r></w:p>")
            << "failed: The Word document has a text, tag or comment of more than 8 MB";
        QTest::newRow("odt comment far longer than the parser may hold")
            << odt << "content.xml" << odt_xml("<text:p>a<!--" + past_a_token + "--></text:p>")
            << "failed: The OpenDocument file has a text, tag or comment of more than 8 MB";
        const auto nested_run = [](int elements) {
            return word_xml("<w:p><w:r>" + QByteArray("<w:x>").repeated(elements) + "<w:t>a</w:t>" +
                            QByteArray("</w:x>").repeated(elements) + "</w:r></w:p>");
        };
        QTest::newRow("docx elements nested one past the bound")
            << docx << "word/document.xml" << nested_run(DocumentXml::max_depth - 4)
            << "failed: The Word document nests its elements more than 512 deep";
        QTest::newRow("odt paragraphs nested past the bound")
            << odt << "content.xml" << odt_xml(QByteArray("<text:p>").repeated(600))
            << "failed: The OpenDocument file nests its elements more than 512 deep";
        QTest::newRow("docx element one past the attribute bound")
            << docx << "word/document.xml" << attributes_xml(DocumentXml::max_attributes + 1)
            << "failed: The Word document has an element with more than 1,000 attributes";
        QTest::newRow("docx element past the attribute bound after a comment and CDATA")
            << docx << "word/document.xml"
            << word_xml("<!-- c --><w:p><w:r><w:t><![CDATA[c]]></w:t></w:r></w:p>" +
                        attributes_paragraph(DocumentXml::max_attributes + 1))
            << "failed: The Word document has an element with more than 1,000 attributes";
        QTest::newRow("docx compressed like a bomb")
            << docx << "word/document.xml" << word_xml(QByteArray(2 << 20, ' '))
            << "failed: Not a readable Word document: Damaged archive: the entry "
               "word/document.xml is compressed more than 200 to 1";
    }
    void texts_at_the_bound_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QByteArray>("xml");
        const QByteArray half(500'000, 'a');
        const QByteArray shorter(499'999, 'a');
        QTest::newRow("docx paragraphs")
            << "docx"
            << "word/document.xml"
            << word_xml("<w:p><w:r><w:t>" + half + "</w:t></w:r></w:p><w:p><w:r><w:t>" + shorter +
                        "</w:t></w:r></w:p>");
        QTest::newRow("odt paragraphs")
            << "odt"
            << "content.xml"
            << odt_xml("<text:p>" + half + "</text:p><text:p>" + shorter + "</text:p>");
        QTest::newRow("odt note paragraph")
            << "odt"
            << "content.xml"
            << odt_xml("<text:p>" + half + "<text:note><text:note-body><text:p>" + shorter +
                       "</text:p></text:note-body></text:note></text:p>");
        // The line feed before a note's paragraph is the last character the bound takes.
        QTest::newRow("odt note paragraph opened at the bound")
            << "odt"
            << "content.xml"
            << odt_xml(
                   "<text:p>" + QByteArray(999'999, 'a') +
                   "<text:note><text:note-body><text:p/></text:note-body></text:note></text:p>");
        QTest::newRow("odt spaces")
            << "odt"
            << "content.xml" << odt_xml("<text:p><text:s text:c=\"1000000\"/></text:p>");
        // A character beyond 16 bits counts two units of the bound. Below the archive's
        // compression floor, so that the archive takes them.
        const QByteArray emoji_half = QByteArray("😀").repeated(10'000) + QByteArray(480'000, 'a');
        const QByteArray math_shorter = QByteArray("𝐀").repeated(10'000) + QByteArray(479'999, 'a');
        QTest::newRow("docx paragraphs with emoji")
            << "docx"
            << "word/document.xml"
            << word_xml("<w:p><w:r><w:t>" + emoji_half + "</w:t></w:r></w:p><w:p><w:r><w:t>" +
                        math_shorter + "</w:t></w:r></w:p>");
        QTest::newRow("odt paragraphs with math letters")
            << "odt"
            << "content.xml"
            << odt_xml("<text:p>" + math_shorter + "</text:p><text:p>" + emoji_half + "</text:p>");
    }
    // Nesting and attributes up to their bounds are read; what only looks like an attribute
    // outside a tag is none.
    void xml_within_its_bounds_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("expected");
        QTest::newRow("elements nested to the bound")
            << word_xml("<w:p><w:r>" + QByteArray("<w:x>").repeated(DocumentXml::max_depth - 5) +
                        "<w:t>a</w:t>" + QByteArray("</w:x>").repeated(DocumentXml::max_depth - 5) +
                        "</w:r></w:p>")
            << "a";
        QTest::newRow("attributes to the bound")
            << attributes_xml(DocumentXml::max_attributes) << "text";
        // The first token, the declaration, is bounded as any later one.
        const qsizetype near_a_token = DocumentXml::max_token_bytes - (1 << 20);
        QTest::newRow("a declaration and a comment each near the token bound")
            << word_xml("<!--" + varied_letters(near_a_token) +
                            "--><w:p><w:r><w:t>text</w:t></w:r></w:p>",
                        "<?xml version=\"1.0\"" + QByteArray(near_a_token, ' ') + "?>")
            << "text";
        const QByteArray equals(2000, '=');
        QTest::newRow("equals signs in values, comments, instructions and CDATA")
            << word_xml("<!--" + equals + "><--><?pi " + equals + "?><w:p a=\"" + equals +
                        "\" b='>" + equals + "'><w:r><w:t><![CDATA[" + equals + "<x " + equals +
                        "]]></w:t></w:r></w:p>")
            << QString(equals + "<x " + equals);
        const QByteArray crowded_tag =
            "<x" + QByteArray(" a=''").repeated(DocumentXml::max_attributes + 1) + ">";
        QTest::newRow("a tag of too many attributes after a '>' in a comment or CDATA")
            << word_xml("<!-- > " + crowded_tag + " --><w:p><w:r><w:t><![CDATA[> " + crowded_tag +
                        "]]></w:t></w:r></w:p>")
            << QString("> " + crowded_tag);
        QTest::newRow("a tag of too many attributes in a comment that starts with '->'")
            << word_xml("<!---> " + crowded_tag + " --><w:p><w:r><w:t>text</w:t></w:r></w:p>")
            << "text";
    }
    void xml_within_its_bounds() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, expected);
        QCOMPARE(read_archive(lesson_entry("docx"), "word/document.xml", xml), expected);
        QCOMPARE(WordDocumentReader::body_text(xml), expected);
    }

    // Nothing a reader throws crosses an entry point; running out of memory is said as such.
    void the_guard_catches_everything_data() {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("runtime error") << 0 << "failed: no such thing";
        QTest::newRow("out of memory") << 1 << "failed: " + lesson_reader_out_of_memory_text;
        QTest::newRow("not an exception class") << 2 << "failed: Unknown error";
    }
    void the_guard_catches_everything() {
        QFETCH(int, thrown);
        QFETCH(QString, expected);
        static int throwing;
        throwing = thrown;
        const auto reader = [](QIODevice&) -> QString {
            if (throwing == 0)
                throw std::runtime_error("no such thing");
            if (throwing == 1)
                throw std::bad_alloc();
            throw 42;
        };
        QBuffer buffer;
        buffer.open(QIODevice::ReadOnly);
        QString text;
        QString error;
        QVERIFY(!run_lesson_reader(reader, &buffer, &text, &error));
        QCOMPARE("failed: " + error, expected);
    }

    void texts_at_the_bound() {
        QFETCH(QString, kind);
        QFETCH(QString, member);
        QFETCH(QByteArray, xml);
        QCOMPARE(read_archive(lesson_entry(kind), member, xml).size(),
                 LessonTextLimit::max_characters);
    }

    void refused_documents() {
        QFETCH(QString, kind);
        QFETCH(QString, member);
        QFETCH(QByteArray, xml);
        QFETCH(QString, expected);
        QCOMPARE(read_archive(lesson_entry(kind), member, xml), expected);
    }
};

QTEST_MAIN(TestDocumentReaders)
#include "test_document_readers.moc"
