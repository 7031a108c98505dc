/*
 * Checks that README.md has one table row per activity type, listing the content types that the
 * type's template h5p.json preloads. text_of reads a source-tree file, and named_content_types
 * turns the manifest's preloadedDependencies into a comma-separated "machineName major.minor"
 * list. The data function makes one test row per ActivityTypes entry. The test then looks for the
 * row built from the display name and that list.
 */
#include "ActivityTypes.h"
#include "JsonValue.h"

#include <QFile>
#include <QTest>

namespace {

const QString source_dir = QStringLiteral(QUORVANE_SOURCE_DIR);

QString text_of(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty string, so a missing manifest or README fails
    // a later check instead of throwing.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// "H5P.QuestionSet 1.20, H5P.TrueFalse 1.8": the content types a template's h5p.json names.
QString named_content_types(const QString& key) {
    const QString manifest = text_of(source_dir + "/resources/templates/" + key + "/h5p.json");
    // The null callback and false flag make a malformed manifest parse to a non-object instead of
    // throwing, so it yields an empty list.
    const Json h5p = Json::parse(manifest.toStdString(), nullptr, false);
    QStringList named;
    if (h5p.is_object() && h5p.contains("preloadedDependencies"))
        for (const Json& dependency : h5p["preloadedDependencies"])
            named << QStringLiteral("%1 %2.%3")
                         .arg(QString::fromStdString(dependency.value("machineName", "")))
                         .arg(dependency.value("majorVersion", -1))
                         .arg(dependency.value("minorVersion", -1));
    return named.join(", ");
}

} // namespace

// The README tells a teacher which content types each package needs, as the templates name them.
class TestPlatformNeeds : public QObject {
    Q_OBJECT

private slots:
    void the_readme_names_what_each_package_needs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        for (const ActivityTypes::Entry& entry : ActivityTypes::entries())
            QTest::newRow(entry.key) << QString(entry.display_name) << QString(entry.key);
    }
    void the_readme_names_what_each_package_needs() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        const QString needed = named_content_types(key);
        // An empty list means no usable manifest or no dependencies; the key is printed to say
        // which template.
        QVERIFY2(!needed.isEmpty(), qPrintable(key));
        // The newlines and pipes on both sides make the row match only as a whole table line, so a
        // longer name or list containing this one does not pass.
        const QString row = "\n| " + name + " | " + needed + " |\n";
        QVERIFY2(text_of(source_dir + "/README.md").contains(row), qPrintable(row));
    }
};

QTEST_GUILESS_MAIN(TestPlatformNeeds)
#include "test_platform_needs.moc"
