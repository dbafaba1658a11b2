// Which register the program opens, the connection URIs the connection
// window makes, and how a register is named to the user; libpq's own parser
// reads the URIs back.
#include "Fakes.h"

#include "platform/RegisterChoice.h"
#include "platform/SettingsKeys.h"

#include <QDir>
#include <QMap>
#include <QUrl>
#include <QtTest>

#include <libpq-fe.h>

using namespace kx;

namespace {

// The settings libpq itself reads from a URI (password included), so a URI
// of ours is checked by a parser we did not write.
QMap<QString, QString> libpqReads(const QString& uri)
{
    QMap<QString, QString> read;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.toUtf8().constData(), &error);
    if (!options) {
        read.insert(QStringLiteral("error"), QString::fromUtf8(error ? error : "?"));
        PQfreemem(error);
        return read;
    }
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val)
            read.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(options);
    return read;
}

}  // namespace

class TestRegisterChoice : public QObject {
    Q_OBJECT
private slots:
    void choose_data();
    void choose();
    void buildUri_data();
    void buildUri();
    void passwordNeverKept_data();
    void passwordNeverKept();
    void label_data();
    void label();
};

void TestRegisterChoice::choose_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("saved");  // "-" for no saved value at all
    QTest::addColumn<QString>("opened");
    const QString server = "postgresql://shop@192.168.1.10:5432/kestrix?sslmode=prefer";
    const QString other = "postgresql://office/orders";
    QTest::newRow("nothing: the local file") << QStringList{"kestrix"} << "-" << "data.mdb";
    QTest::newRow("saved server") << QStringList{"kestrix"} << server << server;
    QTest::newRow("saved local file") << QStringList{"kestrix"} << "" << "data.mdb";
    QTest::newRow("saved text that is no URI") << QStringList{"kestrix"} << "/mnt/share/data.mdb" << "data.mdb";
    QTest::newRow("option wins over saved") << QStringList{"kestrix", "--database", other} << server << other;
    QTest::newRow("option with =") << QStringList{"kestrix", "--database=" + other} << "-" << other;
    QTest::newRow("option names a file") << QStringList{"kestrix", "--database", "/srv/b.mdb"} << server
                                         << "/srv/b.mdb";
    QTest::newRow("last option counts") << QStringList{"kestrix", "--database", server, "--database=" + other}
                                        << "-" << other;
    QTest::newRow("option without value") << QStringList{"kestrix", "--database"} << server << server;
    // The program's own name is no option, whatever it is.
    QTest::newRow("program name") << QStringList{"--database=x"} << "-" << "data.mdb";
}

void TestRegisterChoice::choose()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, saved);
    QFETCH(QString, opened);
    test::FakeSettingsStore settings;
    if (saved != "-")
        settings.keys[settingsKeys::connection]["database"] = saved;
    QCOMPARE(RegisterChoice::choose(arguments, settings, "data.mdb"), opened);
}

void TestRegisterChoice::buildUri_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("sslmode");  // as libpq reads it
    QTest::newRow("plain") << "192.168.1.10" << 5432 << "kestrix" << "shop" << ""
                           << "postgresql://shop@192.168.1.10:5432/kestrix?sslmode=prefer" << "prefer";
    QTest::newRow("the user's own TLS mode") << "db.example.cn" << 6543 << "kestrix" << "shop" << "sslmode=require"
                                             << "postgresql://shop@db.example.cn:6543/kestrix?sslmode=require"
                                             << "require";
    QTest::newRow("other settings kept") << "h" << 5432 << "k" << "u" << "connect_timeout=3"
                                         << "postgresql://u@h:5432/k?connect_timeout=3&sslmode=prefer" << "prefer";
    QTest::newRow("characters a URI reserves")
        << "h" << 5432 << "订单 库/1?#" << "店主@a:b%" << ""
        << "postgresql://%E5%BA%97%E4%B8%BB%40a%3Ab%25@h:5432/%E8%AE%A2%E5%8D%95%20%E5%BA%93%2F1%3F%23?sslmode=prefer"
        << "prefer";
    QTest::newRow("socket folder") << "/tmp/kx pg" << 5999 << "k" << "" << ""
                                   << "postgresql://%2Ftmp%2Fkx%20pg:5999/k?sslmode=prefer" << "prefer";
    QTest::newRow("IPv6 address") << "::1" << 5432 << "k" << "u" << ""
                                  << "postgresql://u@[::1]:5432/k?sslmode=prefer" << "prefer";
    QTest::newRow("password among the settings") << "h" << 5432 << "k" << "u" << "password=secret&sslmode=disable"
                                                 << "postgresql://u@h:5432/k?sslmode=disable" << "disable";
}

// libpq reads back exactly the parts the window was given; parsing the URI
// again gives the same parts, so the window shows what it saved.
void TestRegisterChoice::buildUri()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, options);
    QFETCH(QString, uri);
    QFETCH(QString, sslmode);
    const QString built = RegisterChoice::buildUri({host, port, database, user, options});
    QCOMPARE(built, uri);

    const QMap<QString, QString> read = libpqReads(built);
    QCOMPARE(read.value("error"), QString());
    QCOMPARE(read.value("host"), host);
    QCOMPARE(read.value("port"), QString::number(port));
    QCOMPARE(read.value("dbname"), database);
    QCOMPARE(read.value("user"), user);
    QCOMPARE(read.value("sslmode"), sslmode);
    QVERIFY(!read.contains("password"));

    const ServerAddress back = RegisterChoice::parseUri(built);
    QCOMPARE(back.host, host);
    QCOMPARE(back.port, port);
    QCOMPARE(back.database, database);
    QCOMPARE(back.user, user);
    QVERIFY(RegisterChoice::isServerUri(built));
}

void TestRegisterChoice::passwordNeverKept_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("password");  // as libpq decodes it; empty for none
    QTest::newRow("in the user part") << "postgresql://shop:secret@h:5432/k?sslmode=prefer"
                                      << "postgresql://shop@h:5432/k?sslmode=prefer" << "secret";
    QTest::newRow("encoded") << "postgres://shop:se%40cret@h/k" << "postgres://shop@h/k" << "se@cret";
    // An "@" of the password typed as it is: libpq takes "se" for the
    // password; everything before the last "@" is left out all the same.
    QTest::newRow("unencoded @") << "postgresql://shop:se@cret@h/k" << "postgresql://shop@h/k" << "se";
    QTest::newRow("among the settings") << "postgresql://h/k?password=secret&sslmode=require"
                                        << "postgresql://h/k?sslmode=require" << "secret";
    QTest::newRow("the only setting") << "postgresql:///k?password=se%26cret" << "postgresql:///k" << "se&cret";
    QTest::newRow("none") << "postgresql://shop@h/k?host=/tmp/s" << "postgresql://shop@h/k?host=/tmp/s" << "";
}

// Neither the saved setting, nor the window's fields, nor the label, nor a
// reason that quotes the URI hold the password; libpq finds none in what is
// saved.
void TestRegisterChoice::passwordNeverKept()
{
    QFETCH(QString, uri);
    QFETCH(QString, kept);
    QFETCH(QString, password);
    if (!password.isEmpty())
        QCOMPARE(libpqReads(uri).value("password"), password);
    QCOMPARE(RegisterChoice::withoutPassword(uri), kept);
    test::FakeSettingsStore settings;
    RegisterChoice::save(settings, uri);
    const QString saved = settings.keys.value(settingsKeys::connection).value("database");
    QCOMPARE(saved, kept);
    QVERIFY(!libpqReads(saved).contains("password"));
    QCOMPARE(RegisterChoice::saved(settings), kept);

    const ServerAddress a = RegisterChoice::parseUri(uri);
    const QString reason = RegisterChoice::serverReason(
        "Cannot connect to the database server: Could not find file '" + uri + "'", uri);
    QVERIFY(reason.startsWith("Could not find file"));
    for (const QString& shown : {RegisterChoice::label(uri), a.host + a.database + a.user + a.options, reason}) {
        if (!password.isEmpty())
            QVERIFY2(!shown.contains(password) && !shown.contains(QUrl::toPercentEncoding(password)),
                     qPrintable(shown));
    }
}

void TestRegisterChoice::label_data()
{
    QTest::addColumn<QString>("pathOrUri");
    QTest::addColumn<QString>("shown");
    QTest::newRow("local file") << "data.mdb" << QDir::toNativeSeparators(QDir::current().filePath("data.mdb"));
    QTest::newRow("server") << "postgresql://shop:secret@db.example.cn:5432/orders?sslmode=require"
                            << "db.example.cn/orders";
    QTest::newRow("settings in the query") << "postgresql:///kx?host=/tmp/kxpg-1&port=5999&user=k" << "/tmp/kxpg-1/kx";
    QTest::newRow("encoded parts") << "postgresql://u@[::1]:5433/%E8%AE%A2%E5%8D%95" << "::1/订单";
    QTest::newRow("libpq's defaults") << "postgresql://shop@" << "localhost/shop";
}

void TestRegisterChoice::label()
{
    QFETCH(QString, pathOrUri);
    QFETCH(QString, shown);
    QCOMPARE(RegisterChoice::label(pathOrUri), shown);
}

QTEST_GUILESS_MAIN(TestRegisterChoice)
#include "tst_registerchoice.moc"
