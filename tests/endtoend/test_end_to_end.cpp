#include "ActivityWidget.h"
#include "AssistedActivity.h"
#include "MainWindow.h"
#include "MemoryCredentialStore.h"
#include "QuickRequestEntry.h"
#include "SecureLoginDialog.h"
#include "StandinProcess.h"
#include "TalvernLibrary.h"
#include "UserDialogs.h"
#include "ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFloat16>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <string>

namespace {

// The AI proxy client, asked at the stand-in's address instead of the built one.
std::string end_to_end_proxy_url;

// A free function carries no capture, so the address comes from end_to_end_proxy_url, which
// initTestCase sets before installing this entry; the address passed as the third argument is
// ignored.
bool ask_standin(const char* message, size_t message_length, const char*, Json* reply,
                 char** error) {
    return talvern_quick_gemini_request(message, message_length, end_to_end_proxy_url.c_str(),
                                        reply, error);
}

QString fixture(const char* relative) {
    // Paths start from the source folder fixed at build time through
    // QUORVANE_END_TO_END_SOURCE_DIR, so runs do not depend on the working folder.
    return QStringLiteral(QUORVANE_END_TO_END_SOURCE_DIR "/") + QString::fromLatin1(relative);
}

// The files of a template package, as committed.
QStringList template_members(const QString& key) {
    const QDir folder(fixture("resources/templates/") + key);
    QStringList members;
    QDirIterator files(folder.path(), QDir::Files, QDirIterator::Subdirectories);
    // The walk is recursive, with paths relative to the template folder, matching the member names
    // inside a package; sorting lets them compare with the package's sorted names.
    while (files.hasNext())
        members << folder.relativeFilePath(files.next());
    members.sort();
    return members;
}

Json package_member(const std::vector<ZipArchive::Entry>& entries, const QString& name) {
    for (const ZipArchive::Entry& entry : entries)
        if (entry.name == name)
            return Json::parse(entry.data.toStdString());
    // A missing member throws with its name rather than comparing against an empty record.
    throw std::runtime_error("no member " + name.toStdString());
}

// The record without the ids that every build of a record draws anew.
Json without_content_ids(Json record) {
    if (record.is_object()) {
        // subContentId is removed at every depth, with objects and arrays walked recursively;
        // record is a copy, so the caller's value keeps its ids.
        record.erase("subContentId");
        for (auto& [key, value] : record.items())
            value = without_content_ids(value);
    } else if (record.is_array()) {
        for (Json& value : record)
            value = without_content_ids(value);
    }
    return record;
}

// The boxes shown until the first one arrives, waiting at most a minute.
std::vector<UserDialogs::Box> wait_for_boxes() {
    QElapsedTimer waited;
    waited.start();
    std::vector<UserDialogs::Box> boxes;
    while (boxes.empty() && waited.elapsed() < 60000) {
        // Events run in slices of 50 ms so the window's pending request can finish; the loop ends
        // at the first boxes or after 60,000 ms, and an empty result fails the size check that
        // follows.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        boxes = UserDialogs::take_boxes();
    }
    return boxes;
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Test mode is entered before anything can show a box, so boxes are collected by
        // take_boxes instead of waiting on a user.
        UserDialogs::begin_test_mode();
        QVERIFY(data_.isValid() && output_.isValid());
        standin_ = std::make_unique<StandinProcess>(QStringList{"--data", data_.path()});
        const int port = standin_->wait_until_listening();
        QVERIFY(port > 0);
        base_url_ = QString("https://127.0.0.1:%1").arg(port);
        end_to_end_proxy_url = (base_url_ + "/api/gemini-proxy").toStdString();
        TalvernLibrary::use_entry_for_tests(ask_standin, talvern_free_text);
        read_demo_account();
        // From here on, windows sign in through sign_in_through_dialog with the demo account read
        // just above.
        MainWindow::use_sign_in_for_tests([this] { return sign_in_through_dialog(); });
    }

    void cleanupTestCase() { TalvernLibrary::use_entry_for_tests(nullptr, nullptr); }

    void sign_in_generate_and_export_every_activity_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("lesson");
        QTest::addColumn<QString>("library");
        QTest::newRow("crossword") << 0 << "fuzz/corpus/lesson_text/pandoc.txt"
                                   << "H5P.Crossword";
        QTest::newRow("dialog_cards") << 1 << "fuzz/corpus/lesson_docx/libreoffice.docx"
                                      << "H5P.Dialogcards";
        QTest::newRow("true_false") << 2 << "fuzz/corpus/lesson_odt/libreoffice.odt"
                                    << "H5P.TrueFalse";
        QTest::newRow("drag_words") << 3 << "fuzz/corpus/lesson_pdf/libreoffice.pdf"
                                    << "H5P.DragText";
        QTest::newRow("fill_blanks") << 4 << "fuzz/corpus/lesson_docx/pandoc.docx"
                                     << "H5P.Blanks";
        QTest::newRow("find_words") << 5 << "fuzz/corpus/lesson_odt/pandoc.odt"
                                    << "H5P.FindTheWords";
        QTest::newRow("single_choice_set") << 6 << "fuzz/corpus/lesson_pdf/libreoffice.pdf"
                                           << "H5P.SingleChoiceSet";
        QTest::newRow("multiple_choice") << 7 << "fuzz/corpus/lesson_docx/python-docx.docx"
                                         << "H5P.MultiChoice";
        QTest::newRow("mark_words") << 8 << "fuzz/corpus/lesson_text/libreoffice-crlf.txt"
                                    << "H5P.MarkTheWords";
    }
    void sign_in_generate_and_export_every_activity() {
        QFETCH(int, page);
        QFETCH(QString, lesson);
        QFETCH(QString, library);
        MainWindow window;
        QVERIFY(!window.sign_in_refused());
        QCOMPARE(window.user_data.value("email", ""), demo_email_.toStdString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        window.activity_combo()->setCurrentIndex(page);
        const QString key = window.activity_combo()->currentData().toString();
        // Data tags equal the activity keys, so a row whose page index points at another activity
        // fails here.
        QCOMPARE(QTest::currentDataTag(), key);
        // The name is queued before the click, so the browse button's file dialog receives it.
        UserDialogs::queue_file_name(fixture(qPrintable(lesson)));
        window.findChild<QPushButton*>("browse_button")->click();
        ActivityWidget* editor = window.current_activity()->editor_widget();
        const Json before = editor->get_activity_data();

        window.send_button->click();
        auto boxes = wait_for_boxes();
        QCOMPARE(boxes.size(), 1u);
        QVERIFY2(boxes[0].title == "Success", qPrintable(boxes[0].text));
        const Json generated = editor->get_activity_data();
        // Ids are stripped from both sides, since every build draws them anew and they would make
        // any two records differ.
        QVERIFY(without_content_ids(generated) != without_content_ids(before));

        const QString package = QDir(output_.path()).filePath(key + ".h5p");
        UserDialogs::queue_file_name(package);
        window.findChild<QPushButton*>("export_button")->click();
        // The export's box is taken at once, without waiting.
        boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QVERIFY2(boxes[0].title == "Success", qPrintable(boxes[0].text));
        UserDialogs::take_requests();

        const std::vector<ZipArchive::Entry> entries = ZipArchive::read(package);
        QStringList names;
        for (const ZipArchive::Entry& entry : entries)
            if (!entry.name.endsWith('/'))
                names << entry.name;
        names.sort();
        QCOMPARE(names, template_members(key));
        const Json content = package_member(entries, "content/content.json");
        QCOMPARE(without_content_ids(content), without_content_ids(generated));
        const QString named = QString::fromStdString(content.dump()) + ' ' +
                              QString::fromStdString(package_member(entries, "h5p.json").dump());
        // The library name must follow a quote, as the start of a JSON string in content.json or
        // h5p.json; on failure the first 300 characters are shown.
        QVERIFY2(named.contains('"' + library), qPrintable(named.left(300)));
    }

private:
    void read_demo_account() {
        demo_email_ = standin_->printed_value("Demo account");
        demo_password_ = standin_->printed_value("Demo password");
        QVERIFY(!demo_email_.isEmpty() && !demo_password_.isEmpty());
    }

    // The real dialog against the stand-in, filled and sent as a user would.
    std::optional<Json> sign_in_through_dialog() {
        SecureLoginDialog dialog(base_url_, std::make_shared<MemoryCredentialStore>());
        std::optional<Json> user;
        // The dialog is the connection's context, so the handler goes with the dialog.
        connect(&dialog, &SecureLoginDialog::login_successful, &dialog,
                [&](const Json& record) { user = record; });
        dialog.email_input->setText(demo_email_);
        dialog.password_input->setText(demo_password_);
        // The click is queued at 0 ms so it runs inside exec's event loop; the reject after 30,000
        // ms ends a sign-in that never answers.
        QTimer::singleShot(0, dialog.login_button, &QPushButton::click);
        QTimer::singleShot(30000, &dialog, &QDialog::reject);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return user;
    }

    QTemporaryDir data_;
    // Where each row's package is exported.
    QTemporaryDir output_;
    std::unique_ptr<StandinProcess> standin_;
    QString base_url_;
    QString demo_email_;
    QString demo_password_;
};

QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
