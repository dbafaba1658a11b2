// The order import: the import window "Excel导入数据库" driven as the user
// does, the reports made by LibreOffice, xlwt and Python's codecs, and what
// lands in the database read back through our own connection. Below the
// window: the date texts, the cell conversions and the choice of reader.

// GLib's headers first: Qt's keywords would rewrite names in them.

#include "HostileRegisters.h"
#include "MainSession.h"
#include "PgTestServer.h"
#include "WorkbookFiles.h"

#include "core/OperationError.h"
#include "data/Connection.h"
#include "data/DatabaseChecker.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "import/DateTextParser.h"
#include "import/OrderImport.h"
#include "import/ReportCellValue.h"
#include "import/ReportFileReader.h"
#include "importui/ImportWindow.h"
#include "orders/OrderRegister.h"
#include "platform/AppInfo.h"
#include "widgets/CommandRegistry.h"
#include "widgets/PictureButton.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using namespace kx;

using Rows = QList<QVariantList>;
Q_DECLARE_METATYPE(kx::SheetCell)

class TestImport : public QObject {
    Q_OBJECT
private slots:
    void dateText_data();
    void dateText();
    void cellValues_data();
    void cellValues();
    void readerByContent_data();
    void readerByContent();
    void everyCutOfAWorkbookIsReadOrRefused();

    void windowLayout();
    void commandsShowTheSameWindow();
    void browse();
    void importsReport_data();
    void importsReport();
    void sameReportTwiceDoubles();
    void refusedReport_data();
    void refusedReport();
    void failureHalfwayKeepsNothing();
    void missingOrderTable();
    void emptyTextCells();
    void showAllFailsAfterImport();
    void unrenamedXlsxSheet();
    void homeFolderPath();
    void emptyPaths_data();
    void emptyPaths();
    void pathsAreTrimmed();
    void otherDatabaseFile();
    void databaseCannotBeOpened_data();
    void databaseCannotBeOpened();
    void serverCannotBeReached();
    void intoServerRegister();
    void hostileDatabaseRefused_data();
    void hostileDatabaseRefused();
};

namespace {

const QString pathMessage = QStringLiteral("请正确选择相关路径！");
const QString connectFailed = QStringLiteral("连接ACCESS失败！请联系技术客服QQ:") + supportContact;
const QString imported = QStringLiteral("批量EXCEL导入成功！请退出在主界面中点全部记录查看");
const QString importFailed = QStringLiteral("批量EXCEL导入失败！请联系官网技术QQ客服");

QString fixturePath(const QString& name)
{
    return QStringLiteral(KX_FIXTURES_DIR "/") + name;
}

QByteArray fixture(const QString& name)
{
    return test::fixtureBytes(name);
}

QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

Rows storedOrders(const QString& databasePath)
{
    return test::storedImportedOrders(databasePath);
}

int orderCount(const QString& databasePath)
{
    return int(storedOrders(databasePath).size());
}

const QVariant null;

// The three orders of the marketplace report fixtures; only the payment
// times differ between them, by how each form writes them.
Rows reportOrders(const QVariant& paid1, const QVariant& paid2)
{
    const QString waiting = QStringLiteral("等待发货");
    return {
        {u"张三"_qs, u"13800000000"_qs, u"浙江省 杭州市 西湖区 文三路188号"_qs, u"申通快递"_qs, waiting, 2.0, 25.8,
         u"纯棉T恤 男款 白色XL"_qs, u"tb_buyer01"_qs, u"1930679858170647"_qs, u"请尽快发货，谢谢！"_qs, paid1, waiting},
        {u"李四"_qs, u"13912345678"_qs, u"广东省 深圳市 南山区 科技园路1号"_qs, u"顺丰速运"_qs, waiting, 3.0, 129.0,
         u"陶瓷马克杯"_qs, u"李小姐"_qs, u"1930679858170648"_qs, u""_qs, paid2, waiting},
        {u"王五"_qs, u"13700000001"_qs, u"北京市 朝阳区 建国路1号"_qs, u"EMS"_qs, u"已发货"_qs, 1.0, null,
         u"笔记本"_qs, u"王五"_qs, u"0012345"_qs, u""_qs, null, u"已发货"_qs},
    };
}

// Lets every file through the database check, for a test of what lies
// behind it; the build's checker comes back at the end of the scope.
struct CheckPassesEverything {
    CheckPassesEverything() { DatabaseChecker::setProgram(QStringLiteral("/bin/true")); }
    ~CheckPassesEverything() { DatabaseChecker::setProgram(QStringLiteral(KX_CHECKER_PATH)); }
};

// A main window over a fresh database, and its import window shown as the
// toolbar's entry shows it.
struct ImportSession {
    ImportSession()
    {
        w = s.main->importWindow();
        s.main->commands()->action(Command::ImportOrders)->trigger();
    }

    // Puts the paths into the boxes as they stand, presses "Excel自动导入"
    // and returns the messages shown.
    QStringList import(const QString& report, const QString& database)
    {
        w->reportPathEdit->setText(report);
        w->databasePathEdit->setText(database);
        s.fp.dialogs.clear();
        QTest::mouseClick(w->importButton, Qt::LeftButton);
        return s.fp.dialogs.texts();
    }

    test::MainSession s;
    ImportWindow* w = nullptr;
};

// A compound document holding one stream, as the encrypted form of a
// current workbook and the Excel 95 form are.
QByteArray compound(const char* streamName, const QByteArray& stream)
{
    return test::compoundDocument({{streamName, stream}});
}

}  // namespace

void TestImport::dateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");  // empty: not a date

    QTest::newRow("date and time") << "2026-11-15 14:24:05" << "2026-11-15 14:24:05";
    QTest::newRow("slashes, no seconds") << "2026/11/15 14:24" << "2026-11-15 14:24:00";
    QTest::newRow("date only") << "2026-11-15" << "2026-11-15";
    QTest::newRow("single digits") << "2026/1/5 9:05" << "2026-01-05 09:05:00";
    QTest::newRow("midnight leaves the time out") << "  2026-11-16 00:00:00 " << "2026-11-16";
    QTest::newRow("T between date and time") << "2026-11-15T14:24:05" << "2026-11-15 14:24:05";
    QTest::newRow("several blanks before the time") << "2026-11-15 \t 14:24" << "2026-11-15 14:24:00";
    QTest::newRow("leap day") << "2028-02-29" << "2028-02-29";
    QTest::newRow("last second of a day") << "2026-12-31 23:59:59" << "2026-12-31 23:59:59";

    QTest::newRow("no leap day") << "2026-02-29" << "";
    QTest::newRow("month 13") << "2026-13-01" << "";
    QTest::newRow("hour 24") << "2026-11-15 24:00" << "";
    QTest::newRow("minute 60") << "2026-11-15 14:60" << "";
    QTest::newRow("one-digit minute") << "2026-11-15 14:2" << "";
    QTest::newRow("hour alone") << "2026-11-15 14" << "";
    QTest::newRow("T and nothing") << "2026-11-15T" << "";
    QTest::newRow("mixed separators") << "2026-11/15" << "";
    QTest::newRow("two-digit year") << "26-11-15" << "";
    QTest::newRow("day first") << "15/11/2026" << "";
    QTest::newRow("year 0") << "0000-01-01" << "";
    QTest::newRow("text after the date") << "2026-11-15x" << "";
    QTest::newRow("text after the time") << "2026-11-15 14:24:05 下午" << "";
    QTest::newRow("full-width digits") << "２０２６-11-15" << "";
    QTest::newRow("chinese date") << "2026年11月15日" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks") << "   " << "";
}

void TestImport::dateText()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    const QDateTime when = DateTextParser::parse(text);
    QCOMPARE(when.isValid(), !stored.isEmpty());
    if (when.isValid())
        QCOMPARE(ReportCellValue::dateTime(SheetCell::ofText(text), false).toString(), stored);
}

void TestImport::cellValues_data()
{
    QTest::addColumn<QString>("field");  // text, number or date
    QTest::addColumn<SheetCell>("cell");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("refused");

    const QDateTime paid(QDate(2026, 11, 15), QTime(14, 24, 5));
    const QDateTime midnight(QDate(2026, 11, 16), QTime(0, 0));
    const QString t = QStringLiteral("text"), n = QStringLiteral("number"), d = QStringLiteral("date");

    QTest::newRow("text: text as it stands") << t << SheetCell::ofText(u" 张三 "_qs) << QVariant(u" 张三 "_qs) << false;
    QTest::newRow("text: a mobile as number") << t << SheetCell::ofNumber(13800000000.0) << QVariant(u"13800000000"_qs) << false;
    QTest::newRow("text: fifteen digits as number")
        << t << SheetCell::ofNumber(193067985817064.0) << QVariant(u"193067985817064"_qs) << false;
    // From 10^15 on a spreadsheet's number has lost digits already.
    QTest::newRow("text: an order number as number") << t << SheetCell::ofNumber(1930679858170647.0) << QVariant() << true;
    QTest::newRow("text: 10^15") << t << SheetCell::ofNumber(1e15) << QVariant() << true;
    QTest::newRow("text: -10^15") << t << SheetCell::ofNumber(-1e15) << QVariant() << true;
    QTest::newRow("text: a fraction") << t << SheetCell::ofNumber(2.5) << QVariant(u"2.5"_qs) << false;
    QTest::newRow("text: a date") << t << SheetCell::ofDateTime(paid) << QVariant(u"2026-11-15 14:24:05"_qs) << false;
    QTest::newRow("text: a midnight date") << t << SheetCell::ofDateTime(midnight) << QVariant(u"2026-11-16"_qs) << false;
    QTest::newRow("text: true") << t << SheetCell::ofBoolean(true) << QVariant(u"TRUE"_qs) << false;
    QTest::newRow("text: false") << t << SheetCell::ofBoolean(false) << QVariant(u"FALSE"_qs) << false;
    // An empty text, not a null, which every later text conversion would stop at.
    QTest::newRow("text: empty") << t << SheetCell() << QVariant(QString(u""_qs)) << false;
    QTest::newRow("text: error") << t << SheetCell::ofError(u"#N/A"_qs) << QVariant() << true;

    QTest::newRow("number: number") << n << SheetCell::ofNumber(2) << QVariant(2.0) << false;
    QTest::newRow("number: text with blanks") << n << SheetCell::ofText(u" 12.50 "_qs) << QVariant(12.5) << false;
    QTest::newRow("number: thousands") << n << SheetCell::ofText(u"1,234.5"_qs) << QVariant(1234.5) << false;
    QTest::newRow("number: millions") << n << SheetCell::ofText(u"-1,234,567"_qs) << QVariant(-1234567.0) << false;
    QTest::newRow("number: exponent") << n << SheetCell::ofText(u"1.5E3"_qs) << QVariant(1500.0) << false;
    QTest::newRow("number: leading point") << n << SheetCell::ofText(u".5"_qs) << QVariant(0.5) << false;
    QTest::newRow("number: blank text") << n << SheetCell::ofText(u"  "_qs) << QVariant() << false;
    QTest::newRow("number: empty") << n << SheetCell() << QVariant() << false;
    QTest::newRow("number: misgrouped") << n << SheetCell::ofText(u"1,23"_qs) << QVariant() << true;
    QTest::newRow("number: with unit") << n << SheetCell::ofText(u"9.9元"_qs) << QVariant() << true;
    QTest::newRow("number: two points") << n << SheetCell::ofText(u"1.2.3"_qs) << QVariant() << true;
    QTest::newRow("number: infinite") << n << SheetCell::ofText(u"1e999"_qs) << QVariant() << true;
    QTest::newRow("number: nan text") << n << SheetCell::ofText(u"nan"_qs) << QVariant() << true;
    QTest::newRow("number: full-width digits") << n << SheetCell::ofText(u"１２"_qs) << QVariant() << true;
    QTest::newRow("number: a date") << n << SheetCell::ofDateTime(paid) << QVariant() << true;
    QTest::newRow("number: a boolean") << n << SheetCell::ofBoolean(true) << QVariant() << true;
    QTest::newRow("number: error") << n << SheetCell::ofError(u"#DIV/0!"_qs) << QVariant() << true;

    QTest::newRow("date: date") << d << SheetCell::ofDateTime(paid) << QVariant(u"2026-11-15 14:24:05"_qs) << false;
    QTest::newRow("date: serial") << d << SheetCell::ofNumber(46341.6) << QVariant(u"2026-11-15 14:24:00"_qs) << false;
    QTest::newRow("date: whole serial") << d << SheetCell::ofNumber(46341) << QVariant(u"2026-11-15"_qs) << false;
    QTest::newRow("date: text") << d << SheetCell::ofText(u"2026/11/15 14:24"_qs) << QVariant(u"2026-11-15 14:24:00"_qs)
                                << false;
    QTest::newRow("date: blank text") << d << SheetCell::ofText(u" "_qs) << QVariant() << false;
    QTest::newRow("date: empty") << d << SheetCell() << QVariant() << false;
    QTest::newRow("date: negative serial") << d << SheetCell::ofNumber(-1) << QVariant() << true;
    QTest::newRow("date: words") << d << SheetCell::ofText(u"昨天"_qs) << QVariant() << true;
    QTest::newRow("date: a boolean") << d << SheetCell::ofBoolean(false) << QVariant() << true;
    QTest::newRow("date: error") << d << SheetCell::ofError(u"#VALUE!"_qs) << QVariant() << true;
}

void TestImport::cellValues()
{
    QFETCH(QString, field);
    QFETCH(SheetCell, cell);
    QFETCH(QVariant, stored);
    QFETCH(bool, refused);
    try {
        const QVariant value = field == QLatin1String("text")     ? ReportCellValue::text(cell)
                               : field == QLatin1String("number") ? ReportCellValue::number(cell)
                                                                  : ReportCellValue::dateTime(cell, false);
        QVERIFY2(!refused, qPrintable(value.toString()));
        QCOMPARE(value, stored);
        // A null is a real null, not an empty text.
        QCOMPARE(value.isNull(), !stored.isValid());
    } catch (const OperationError& e) {
        QVERIFY2(refused, qPrintable(e.message()));
    }
}

void TestImport::readerByContent_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");  // -1: refused

    const QByteArray workbook = fixture(u"import_report.xls"_qs);
    const QByteArray csv = fixture(u"import_report_bom.csv"_qs);
    // The workbook keeps the empty row between the orders; the text drops it.
    QTest::newRow("workbook by any name") << workbook << "orders.dat" << 5;
    QTest::newRow("csv") << csv << "orders.csv" << 4;
    QTest::newRow("csv, name in capitals") << csv << "ORDERS.CSV" << 4;
    QTest::newRow("empty csv") << QByteArray() << "orders.csv" << 0;
    QTest::newRow("csv renamed to .xls") << csv << "orders.xls" << -1;
    QTest::newRow("text under another name") << csv << "orders.txt" << -1;
    QTest::newRow("empty .xls") << QByteArray() << "orders.xls" << -1;
    QTest::newRow("truncated workbook") << workbook.left(workbook.size() / 2) << "orders.xls" << -1;
    QTest::newRow("workbook cut in its header") << workbook.left(9) << "orders.xls" << -1;
    QTest::newRow("damaged zip") << QByteArray("PK\x03\x04garbage", 11) << "orders.xlsx" << -1;
    QTest::newRow("zip named .csv") << QByteArray("PK\x03\x04garbage", 11) << "orders.csv" << -1;
    // A password-protected current workbook is a compound document holding
    // the encrypted package, no workbook stream.
    QTest::newRow("encrypted .xlsx") << compound("EncryptedPackage", QByteArray(600, 'x')) << "orders.xlsx" << -1;
    QTest::newRow("excel 95") << compound("Book", QByteArray(600, '\0')) << "orders.xls" << -1;
}

void TestImport::readerByContent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(int, rows);
    try {
        const ReportFileReader report = ReportFileReader::fromBytes(bytes, name);
        QCOMPARE(report.table().rowCount(), rows);
    } catch (const OperationError& e) {
        QVERIFY2(rows < 0, qPrintable(e.message()));
    }
}

void TestImport::everyCutOfAWorkbookIsReadOrRefused()
{
    // A file cut short anywhere (a copy broken off, a download stopped) is
    // refused with an error or, when what is left still holds the sheet,
    // read; nothing else may happen.
    const QByteArray workbook = fixture(u"import_report.xls"_qs);
    int refused = 0;
    for (qsizetype n = 0; n < workbook.size(); n += 37) {
        try {
            ReportFileReader::fromBytes(workbook.left(n), u"orders.xls"_qs);
        } catch (const OperationError&) {
            ++refused;
        }
    }
    QVERIFY(refused > 0);
}

void TestImport::windowLayout()
{
    ImportSession is;
    ImportWindow* w = is.w;
    QCOMPARE(w->windowTitle(), QString("Excel导入数据库"));
    QCOMPARE(w->size(), QSize(419, 366));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(w->font().family(), QString("宋体"));
    QCOMPARE(w->font().pixelSize(), 14);

    QCOMPARE(w->reportPathEdit->geometry(), QRect(107, 48, 166, 22));
    QCOMPARE(w->databasePathEdit->geometry(), QRect(107, 80, 166, 22));
    QCOMPARE(w->findChild<QLineEdit*>("Edit1"), w->databasePathEdit);
    QCOMPARE(w->findChild<QLineEdit*>("Edit2"), w->reportPathEdit);
    QCOMPARE(w->browseReportButton->geometry(), QRect(288, 48, 105, 25));
    QCOMPARE(w->browseReportButton->text(), QString("打开Excel文件"));
    QCOMPARE(w->browseDatabaseButton->geometry(), QRect(288, 80, 105, 25));
    QCOMPARE(w->browseDatabaseButton->text(), QString("选择数据库"));
    QVERIFY(w->browseReportButton->isFlat() && w->browseDatabaseButton->isFlat());
    QCOMPARE(w->importButton->geometry(), QRect(96, 112, 192, 36));
    QCOMPARE(w->importButton->text(), QString("Excel自动导入"));
    // Tab order: the database path first.
    QCOMPARE(w->databasePathEdit->nextInFocusChain(), w->reportPathEdit);

    QMap<QString, QLabel*> labels;
    for (QLabel* l : w->findChildren<QLabel*>())
        labels[l->text()] = l;
    QLabel* warning = labels.value("警告：导入前请您务必先备份数据库");
    QVERIFY(warning);
    QCOMPARE(warning->geometry(), QRect(96, 16, 240, 14));
    QVERIFY(warning->font().bold());
    QCOMPARE(warning->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(labels.value("Execl路径：")->geometry(), QRect(26, 51, 77, 14));
    QCOMPARE(labels.value("Execl路径：")->buddy(), w->reportPathEdit);
    QCOMPARE(labels.value("数据库路径：")->geometry(), QRect(20, 82, 84, 14));
    QCOMPARE(labels.value("数据库路径：")->buddy(), w->databasePathEdit);

    QLabel* link = w->instructionsLink;
    QCOMPARE(link->text(), QString("详细使用说明"));
    QCOMPARE(link->pos(), QPoint(316, 130));
    QCOMPARE(link->width(), 84);
    QVERIFY(link->height() >= 14);
    // The underline is drawn, not cut off below: a blue row of pixels under
    // the text, running nearly the text's width.
    const QImage drawn = link->grab().toImage();
    const int textWidth = std::min(link->width(), link->fontMetrics().horizontalAdvance(link->text()));
    bool underlined = false;
    for (int y = 0; y < drawn.height() && !underlined; ++y) {
        int blue = 0;
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            blue += c.blue() > 150 && c.red() < 120 && c.green() < 120;
        }
        underlined = blue >= textWidth * 9 / 10;
    }
    QVERIFY(underlined);
    QVERIFY(link->font().underline());
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(is.s.fp.shell.opened, QStringList{makerSite});

    QCOMPARE(w->instructionsBox->title(), QString("导入使用说明"));
    QCOMPARE(w->instructionsBox->geometry(), QRect(16, 168, 385, 185));
    const QList<std::pair<QString, QRect>> steps{
        {"1、将淘宝中等待发货打印的订单生成报表保存到电脑上，文件为CSV格式", {32, 32, 337, 33}},
        {"2、将此文件用EXCEL打开，右键左下角的工作表重命名为tarnvale，然后另存为普通的xls格式。", {32, 72, 329, 33}},
        {"3、导入成功后，到主界面点“全部记录”进行查看，然后分别点批量导入下面的按钮进行优化。", {32, 120, 329, 33}},
    };
    for (const auto& [text, geometry] : steps) {
        QLabel* step = labels.value(text);
        QVERIFY2(step, qPrintable(text));
        QCOMPARE(step->parentWidget(), w->instructionsBox);
        QCOMPARE(step->pos(), geometry.topLeft());
        QCOMPARE(step->width(), geometry.width());
        QVERIFY(step->wordWrap());
        // No line is cut: the label is at least as high as its lines, and
        // no taller than the place it was given when they fit there.
        QCOMPARE(step->height(), std::max(geometry.height(), step->heightForWidth(geometry.width())));
        QVERIFY(step->geometry().bottom() < w->instructionsBox->height());
    }
}

void TestImport::commandsShowTheSameWindow()
{
    ImportSession is;
    ImportWindow* w = is.w;
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowModality(), Qt::ApplicationModal);
    QCOMPARE(is.s.main->findChildren<ImportWindow*>().size(), 1);

    w->reportPathEdit->setText("a.xls");
    w->databasePathEdit->setText("b.mdb");
    w->close();
    QVERIFY(!w->isVisible());
    is.s.main->commands()->action(Command::GridImportOrders)->trigger();
    QVERIFY(w->isVisible());
    QCOMPARE(w->reportPathEdit->text(), QString("a.xls"));
    QCOMPARE(w->databasePathEdit->text(), QString("b.mdb"));
    QCOMPARE(is.s.main->findChildren<ImportWindow*>().size(), 1);
}

void TestImport::browse()
{
    ImportSession is;
    test::FakeDialogs& d = is.s.fp.dialogs;
    d.fileNames.enqueue("/data/shop/orders.xls");
    d.fileNames.enqueue("/data/shop/other.mdb");
    is.w->browseReportButton->click();
    is.w->browseDatabaseButton->click();
    QCOMPARE(is.w->reportPathEdit->text(), QString("/data/shop/orders.xls"));
    QCOMPARE(is.w->databasePathEdit->text(), QString("/data/shop/other.mdb"));
    QCOMPARE(d.fileDialogs.size(), 2);
    QCOMPARE(d.fileDialogs[0].title, QString("请选择相应的Excel文件"));
    // Every form the import reads, first; the Excel 97-2003 filter next.
    QVERIFY(d.fileDialogs[0].filter.startsWith("订单报表 (*.xls *.xlsx *.csv);;Excel(*.xls);;"));
    QVERIFY(d.fileDialogs[0].filter.contains("(*.xlsx)") && d.fileDialogs[0].filter.contains("(*.csv)"));
    QCOMPARE(d.fileDialogs[1].title, QString("请选择相应的MDB文件"));
    QCOMPARE(d.fileDialogs[1].filter, QString("access (*.mdb)"));

    // Cancelling changes nothing.
    is.w->browseReportButton->click();
    is.w->browseDatabaseButton->click();
    QCOMPARE(is.w->reportPathEdit->text(), QString("/data/shop/orders.xls"));
    QCOMPARE(is.w->databasePathEdit->text(), QString("/data/shop/other.mdb"));
    QVERIFY(d.shown.isEmpty());
}

void TestImport::importsReport_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<Rows>("orders");

    // LibreOffice's workbook: payment times are date cells, the order
    // numbers formulas ="…" with their text results.
    QTest::newRow("excel 97-2003 workbook")
        << "import_report.xls" << reportOrders(u"2026-11-15 14:24:05"_qs, u"2026-11-16"_qs);
    // The same report in the zip-and-XML format; the order numbers are
    // formulas whose text results LibreOffice caches here.
    QTest::newRow("excel 2007 workbook")
        << "import_report.xlsx" << reportOrders(u"2026-11-15 14:24:05"_qs, u"2026-11-16"_qs);
    // Text throughout; payment times written without seconds.
    QTest::newRow("gbk csv") << "import_report_gbk.csv"
                             << reportOrders(u"2026-11-15 14:24:00"_qs, u"2026-11-16"_qs);
    QTest::newRow("utf-8 csv with byte-order mark")
        << "import_report_bom.csv" << reportOrders(u"2026-11-15 14:24:05"_qs, u"2026-11-16"_qs);
}

void TestImport::importsReport()
{
    QFETCH(QString, report);
    QFETCH(Rows, orders);
    ImportSession is;
    QCOMPARE(is.import(fixturePath(report), is.s.db.path()), QStringList{imported});
    const test::FakeDialogs::Shown& shown = is.s.fp.dialogs.shown.first();
    QCOMPARE(shown.caption, QString("警告"));
    QCOMPARE(shown.icon, Dialogs::Icon::Warning);
    QCOMPARE(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    QCOMPARE(storedOrders(is.s.db.path()), orders);
    // "全部记录" followed: the grid shows the new orders.
    QCOMPARE(is.s.main->orders()->rowCount(), 3);
    QVERIFY(is.w->connection().isOpen());
    QVERIFY(is.w->isVisible());
    QVERIFY(!QApplication::overrideCursor());

    // Closing the window closes its connection.
    is.w->close();
    QVERIFY(!is.w->connection().isOpen());
}

void TestImport::sameReportTwiceDoubles()
{
    ImportSession is;
    const QString report = fixturePath("import_report.xls");
    QCOMPARE(is.import(report, is.s.db.path()), QStringList{imported});
    // Asked whether to leave out the orders already held, the user says no.
    is.s.fp.dialogs.answers.enqueue(QMessageBox::No);
    QCOMPARE(is.import(report, is.s.db.path()).last(), imported + u"\n导入 3 个订单，跳过 0 个订单。"_qs);
    const Rows once = reportOrders(u"2026-11-15 14:24:05"_qs, u"2026-11-16"_qs);
    QCOMPARE(storedOrders(is.s.db.path()), once + once);
    QCOMPARE(is.s.main->orders()->rowCount(), 6);
}

void TestImport::refusedReport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // null: no such file
    QTest::addColumn<QString>("reason");    // the message's second line; %1: the report's path, empty: any

    QTest::newRow("worksheet not named tarnvale")
        << "wrong_sheet.xls" << fixture("import_wrong_sheet.xls")
        << "工作簿中没有名为“tarnvale”的工作表（现有工作表：“Sheet1”）；请把订单所在的工作表改名为“tarnvale”后重新导入。";
    QTest::newRow("a header missing") << "missing_header.xls" << fixture("import_missing_header.xls")
                                      << "报表缺少“买家留言”列。";
    // Its first two orders are good; the third's amount is "9.9元".
    QTest::newRow("a value that is no number")
        << "bad_value.xls" << fixture("import_bad_value.xls")
        << "第 4 行“买家实际支付金额”列：“9.9元”不是数字。";
    // The second order's number is a number cell: its last digits are gone.
    QTest::newRow("a long order number stored as a number")
        << "long_number.xls" << fixture("import_long_number.xls")
        << "第 3 行“订单编号”列：“1930679858170647040”以数字形式保存，末尾几位可能已经丢失；"
           "请把该列设为文本格式后重新导出报表。";
    QTest::newRow("several headers missing")
        << "two_columns.csv" << QByteArray("收货人姓名,联系手机,收货地址,运送方式,订单状态,宝贝标题\n张三,13800000000,x,y,z,w\n")
        << "报表缺少“宝贝总数量”、“买家实际支付金额”、“买家会员名”、“订单编号”、“买家留言”、“订单付款时间”列。";
    QTest::newRow("a value that is no date")
        << "bad_date.csv"
        << QByteArray("收货人姓名,联系手机,收货地址,运送方式,订单状态,宝贝总数量,买家实际支付金额,宝贝标题,"
                      "买家会员名,订单编号,买家留言,订单付款时间\n"
                      "张三,13800000000,杭州市文三路188号,申通快递,已付款,1,9.9,书,zs,123,,昨天下午\n")
        << "第 2 行“订单付款时间”列：“昨天下午”不是日期。";
    QTest::newRow("csv renamed to .xls") << "report.xls" << fixture("import_report_bom.csv")
                                         << "文件“report.xls”不是 Excel 工作簿（.xls/.xlsx）或 CSV 报表。";
    const QByteArray workbook = fixture("import_report.xls");
    QTest::newRow("truncated workbook") << "report.xls" << workbook.left(workbook.size() - 700) << "";
    QTest::newRow("empty csv") << "report.csv" << QByteArray("") << "订单报表是空的。";
    QTest::newRow("no such file") << "missing.xls" << QByteArray() << "无法打开文件“%1”。";
}

void TestImport::refusedReport()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    ImportSession is;
    is.s.db.addOrder({{"a", "早先的订单"}, {"d", "申通快递"}});
    const QString report =
        bytes.isNull() ? is.s.db.dir() + "/" + name : writeFile(is.s.db.dir(), name, bytes);
    const QStringList shown = is.import(report, is.s.db.path());
    QCOMPARE(shown.size(), 1);
    // The failure message as it always was, and on the next line why.
    const QStringList lines = shown.first().split(u'\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], importFailed);
    if (reason.isEmpty())
        QVERIFY2(lines[1].startsWith("工作簿已损坏：") || lines[1].startsWith("文件不是"), qPrintable(lines[1]));
    else
        QCOMPARE(lines[1], reason.contains("%1") ? reason.arg(report) : reason);
    QCOMPARE(is.s.fp.dialogs.shown.first().caption, QString("警告"));
    QCOMPARE(is.s.fp.dialogs.shown.first().icon, Dialogs::Icon::Warning);
    // Nothing imported, the order already there untouched, the grid not
    // reloaded, the window's connection still open.
    QCOMPARE(storedOrders(is.s.db.path()).size(), 1);
    QCOMPARE(is.s.db.scalar("select a from data").toString(), QString("早先的订单"));
    QCOMPARE(is.s.main->orders()->rowCount(), 0);
    QVERIFY(is.w->connection().isOpen());
    QVERIFY(!QApplication::overrideCursor());
}

void TestImport::failureHalfwayKeepsNothing()
{
    // The failure is made with a trigger of the file's engine.
    KX_FILE_ONLY();
    // A write that fails after some orders went in (a full disk, as the
    // engine reports it) takes those orders back out.
    ImportSession is;
    is.s.db.exec("create trigger full_disk before insert on data when (select count(*) from data) >= 2"
                 " begin select raise(abort, 'database or disk is full'); end");
    {
        // The trigger that plays the full disk is code the check refuses in
        // a file; the rollback lies behind the check. The engine's words
        // follow ours.
        const CheckPassesEverything standIn;
        QCOMPARE(is.import(fixturePath("import_report.xls"), is.s.db.path()),
                 QStringList{importFailed + "\n数据库操作失败：database or disk is full"});
    }
    QCOMPARE(orderCount(is.s.db.path()), 0);

    // Straight through the import: the same, and the engine's word for it.
    Connection c;
    c.open(is.s.db.path(), schema::databaseKey);
    const ReportFileReader report = ReportFileReader::fromFile(fixturePath("import_report.xls"));
    QVERIFY_THROWS_EXCEPTION(OperationError, OrderImport::run(c, report.table(), report.uses1904()));
    QCOMPARE(orderCount(is.s.db.path()), 0);
    // The connection is usable afterwards: no transaction left open.
    c.exec("drop trigger full_disk");
    QCOMPARE(OrderImport::run(c, report.table(), report.uses1904()), 3);
}

void TestImport::missingOrderTable()
{
    ImportSession is;
    const QString other = is.s.db.dir() + "/no_orders.mdb";
    {
        Connection c;
        c.create(other, schema::databaseKey);
        c.execScript("create table post ([a] TEXT, [b] TEXT, [c] TEXT, [d] TEXT)");
    }
    // The check finds it before the window connects.
    QCOMPARE(is.import(fixturePath("import_report.xls"), other),
             QStringList{QDir::toNativeSeparators(other) + " 不是本程序的数据库：缺少数据表 data、userdb、rz、data1。"});
    QVERIFY(!is.w->connection().isOpen());
}

void TestImport::emptyTextCells()
{
    // The second order has no shipping method: an empty text, so that the
    // import's "成功" is the whole story and "全部记录" lists every order.
    ImportSession is;
    QCOMPARE(is.import(fixturePath("import_no_courier.xls"), is.s.db.path()), QStringList{imported});
    const Rows rows = storedOrders(is.s.db.path());
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[1][3], QVariant(u""_qs));
    QVERIFY(!rows[1][3].isNull());
    QCOMPARE(is.s.db.scalar("select count(*) from data where d=''").toInt(), 1);
    QCOMPARE(rows[0][3].toString(), QString("韵达快递"));
    // The order number was a formula ="…" stored without its result.
    QCOMPARE(rows[0][9].toString(), QString("1930679858170701"));
    // The mobile was a number cell, the payment time a date cell.
    QCOMPARE(rows[0][1].toString(), QString("13600000000"));
    QCOMPARE(rows[0][11].toString(), QString("2026-11-20 09:15:00"));
    QCOMPARE(rows[2][6].toDouble(), 9.9);
    QCOMPARE(is.s.main->orders()->rowCount(), 3);
}

void TestImport::showAllFailsAfterImport()
{
    // An older order with a null courier (left by an import before empty
    // cells became empty texts): every new order is in and "成功" says so;
    // the reload that follows fails on the old order, and the general error
    // display names that error instead of the import's failure message.
    ImportSession is;
    is.s.db.addOrder({{"a", "早先的订单"}});
    const QStringList shown = is.import(fixturePath("import_report.xls"), is.s.db.path());
    QCOMPARE(shown, (QStringList{imported, "Could not convert variant of type (Null) into type (String)."}));
    QCOMPARE(is.s.fp.dialogs.shown[1].caption, appTitle);
    QCOMPARE(is.s.fp.dialogs.shown[1].icon, Dialogs::Icon::Critical);
    QCOMPARE(orderCount(is.s.db.path()), 4);
}

void TestImport::unrenamedXlsxSheet()
{
    // Current Excel names the one sheet of a saved CSV after the file: an
    // .xlsx is read from its first sheet when none is named tarnvale.
    ImportSession is;
    QCOMPARE(is.import(fixturePath("import_report_unrenamed.xlsx"), is.s.db.path()), QStringList{imported});
    QCOMPARE(storedOrders(is.s.db.path()), reportOrders(u"2026-11-15 14:24:05"_qs, u"2026-11-16"_qs));
}

void TestImport::homeFolderPath()
{
    // A database named by its file.
    KX_FILE_ONLY();
    // "~/" stands for the home folder, in both paths.
    ImportSession is;
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", is.s.db.dir().toLocal8Bit());
    const auto restore = qScopeGuard([&] { qputenv("HOME", home); });
    QFile::copy(fixturePath("import_report.xls"), is.s.db.dir() + "/report.xls");
    QCOMPARE(is.import("~/report.xls", " ~/" + QFileInfo(is.s.db.path()).fileName()), QStringList{imported});
    QCOMPARE(orderCount(is.s.db.path()), 3);
    QCOMPARE(QFileInfo(is.w->connection().path()).canonicalFilePath(), QFileInfo(is.s.db.path()).canonicalFilePath());
}

void TestImport::emptyPaths_data()
{
    QTest::addColumn<QString>("report");    // "@" stands for the real report
    QTest::addColumn<QString>("database");  // "@" stands for the program's database

    QTest::newRow("both empty") << "" << "";
    QTest::newRow("database path empty") << "@" << "";
    QTest::newRow("database path blanks") << "@" << "  \t ";
    QTest::newRow("report path empty") << "" << "@";
    QTest::newRow("report path blanks") << "   " << "@";
}

void TestImport::emptyPaths()
{
    QFETCH(QString, report);
    QFETCH(QString, database);
    ImportSession is;
    if (report == "@")
        report = fixturePath("import_report.xls");
    if (database == "@")
        database = is.s.db.path();
    QCOMPARE(is.import(report, database), QStringList{pathMessage});
    QVERIFY(!is.w->connection().isOpen());
    QCOMPARE(orderCount(is.s.db.path()), 0);
}

void TestImport::pathsAreTrimmed()
{
    ImportSession is;
    QCOMPARE(is.import("  " + fixturePath("import_report.xls") + " \t", " " + is.s.db.path() + "  "),
             QStringList{imported});
    QCOMPARE(orderCount(is.s.db.path()), 3);
    QCOMPARE(is.w->connection().path(), is.s.db.path());
}

void TestImport::otherDatabaseFile()
{
    // A database named by its file.
    KX_FILE_ONLY();
    ImportSession is;
    is.s.db.closeConnection();
    const QString other = is.s.db.dir() + "/other.mdb";
    QVERIFY(QFile::copy(is.s.db.path(), other));
    QCOMPARE(is.import(fixturePath("import_report.xls"), other), QStringList{imported});
    QCOMPARE(orderCount(other), 3);
    // The program's own file, and so the grid, have none of them.
    QCOMPARE(orderCount(is.s.db.path()), 0);
    QCOMPARE(is.s.main->orders()->rowCount(), 0);
}

void TestImport::databaseCannotBeOpened_data()
{
    QTest::addColumn<QString>("database");  // relative to the test's folder
    QTest::addColumn<QString>("reason");    // the check's; %1: the database path

    QTest::newRow("no such file") << "missing.mdb" << "找不到文件 %1。";
    QTest::newRow("not a database") << "report.xls" << "%1 不是本程序的数据库文件，或者它的密码不同。";
    QTest::newRow("another password") << "other_key.mdb" << "%1 不是本程序的数据库文件，或者它的密码不同。";
    QTest::newRow("a folder") << "folder" << "%1 是一个文件夹。";
}

void TestImport::databaseCannotBeOpened()
{
    QFETCH(QString, database);
    QFETCH(QString, reason);
    ImportSession is;
    const QString dir = is.s.db.dir();
    QFile::copy(fixturePath("import_report.xls"), dir + "/report.xls");
    QDir(dir).mkdir("folder");
    {
        Connection c;
        c.create(dir + "/other_key.mdb", "another password");
        c.execScript("create table data ([a] TEXT)");
    }
    // An import that got as far as connecting leaves the connection open …
    QCOMPARE(is.import(dir + "/missing.xls", is.s.db.path()),
             QStringList{importFailed + "\n无法打开文件“" + dir + "/missing.xls”。"});
    QVERIFY(is.w->connection().isOpen());
    // … the next one closes it first.
    QCOMPARE(is.import(dir + "/report.xls", dir + "/" + database),
             QStringList{reason.arg(QDir::toNativeSeparators(dir + "/" + database))});
    QVERIFY(!is.w->connection().isOpen());
    {
        // Behind the check, the window's own connection refuses it as well.
        const CheckPassesEverything standIn;
        QCOMPARE(is.import(dir + "/report.xls", dir + "/" + database), QStringList{connectFailed});
    }
    QVERIFY(!is.w->connection().isOpen());
    QCOMPARE(orderCount(is.s.db.path()), 0);
    QCOMPARE(is.s.main->orders()->rowCount(), 0);
}

// The database box takes a connection URI: no file check is made on it, and
// a server that cannot be reached is named with the server's reason, never
// with the password the URI holds.
void TestImport::serverCannotBeReached()
{
    ImportSession is;
    const QString dir = is.s.db.dir();
    QFile::copy(fixturePath("import_report.xls"), dir + "/report.xls");
    const QStringList shown =
        is.import(dir + "/report.xls", " postgresql://shop:secret@127.0.0.1:1/kestrix?sslmode=prefer ");
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith("无法连接数据库服务器 127.0.0.1/kestrix。\n原因："), qPrintable(shown.first()));
    QVERIFY2(!shown.first().contains("secret"), qPrintable(shown.first()));
    QVERIFY(!is.w->connection().isOpen());
    QCOMPARE(orderCount(is.s.db.path()), 0);
}

// A register on a server takes an import as a file does: every order of a
// good report, none of a report that fails on its third order.
void TestImport::intoServerRegister()
{
    if (PgTestServer::binDir().isEmpty())
        QSKIP("the PostgreSQL server programs are not installed");
    PgTestServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    const QString uri = server.createDatabase("imports");
    QVERIFY2(!uri.isEmpty(), qPrintable(server.error()));
    QCOMPARE(QProcess::execute(KX_NEWDB_PATH, {uri}), 0);
    const auto serverOrders = [&] {
        QString out;
        return server.psql("imports", "select count(*) from data", &out) ? out.trimmed() : server.error();
    };

    ImportSession is;
    QCOMPARE(is.import(fixturePath("import_report.xls"), uri), QStringList{imported});
    QCOMPARE(serverOrders(), QString("3"));
    const QStringList failed = is.import(fixturePath("import_bad_value.xls"), uri);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().startsWith(importFailed), qPrintable(failed.first()));
    QCOMPARE(serverOrders(), QString("3"));
    // The program's own file has none of them.
    QCOMPARE(orderCount(is.s.db.path()), 0);
}

void TestImport::hostileDatabaseRefused_data()
{
    QTest::addColumn<QString>("database");  // made by make_hostile_registers
    QTest::addColumn<QString>("reason");    // %1: its path

    // The engine crashes on opening it: the checker goes down, not the program.
    QTest::newRow("crafted schema row") << "crafted.mdb" << "%1 无法检查：检查程序意外终止，文件可能已损坏或被篡改。";
    // It would rewrite every order's address at the next login into it.
    QTest::newRow("trigger on the login journal") << "trigger.mdb" << "%1 含有本程序不会建立的内容：触发器 rz_login。";
}

void TestImport::hostileDatabaseRefused()
{
    QFETCH(QString, database);
    QFETCH(QString, reason);
    ImportSession is;
    const QString path = QDir(test::writeHostileRegisters(is.s.db.dir() + "/hostile")).filePath(database);
    const QString report = fixturePath("import_report.xls");
    QCOMPARE(is.import(report, path), QStringList{reason.arg(QDir::toNativeSeparators(path))});
    QCOMPARE(is.s.fp.dialogs.shown.first().caption, QString("警告"));
    QVERIFY(!is.w->connection().isOpen());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(is.s.main->orders()->rowCount(), 0);

    // The program goes on: the next import, into a sound file, goes through.
    QCOMPARE(is.import(report, is.s.db.path()), QStringList{imported});
    QCOMPARE(orderCount(is.s.db.path()), 3);
}

QTEST_MAIN(TestImport)
#include "tst_import.moc"
