// The phone book shared on a PostgreSQL server: the server's fold and number keys against
// the program's, addresses, rights and passwords, another desk's changes reaching the
// list, and a server that restarts under a running window. On a private server.
#include "index/phonebookindex.h"
#include "search/folding.h"
#include "server/serveraddress.h"
#include "store/entries.h"
#include "store/listing.h"
#include "store/phonebookdb.h"
#include "store/serverbook.h"
#include "store/statements.h"

#include "privatekeyring.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

class ServerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void foldAndNumberKeysAreTheProgramsOwn();
    void addressesAreReadAsLibpqReadsThem_data();
    void addressesAreReadAsLibpqReadsThem();
    void aRoleWithoutCreateRightsWorksWithWhatExists();
    void aTableOfAnotherShapeIsRefused();
    void aRoleThatMayOnlyReadIsToldSo();
    void aPasswordIsAskedOnceAndNeverShown();
    void aRememberedPasswordComesFromTheKeyringAfterLibpqsOwn();
    void aRestartedServerIsReachedAgain();
    void aPromotedStandbyTakesTheBookOver();
    void anInterruptedSaveThatNeverCommittedIsSavedOnce();
    void everySessionHasTimeLimitsAndNoneStaysInATransaction();
    void ownSavesAreNotTakenForAnotherDesks();
    void changesMadeWhileAwayArriveOnceByRevision();
    void anIndexReadingCutOffIsMadeAgainByRevision();
    void theCommandLineWorksOnTheServer();
};

void ServerTest::initTestCase()
{
    // The fixtures' books are on the server too.
    qputenv("TELEFON_TEST_SUNUCU", "1");
    // A keyring of the test's own, never the desktop's.
    PrivateKeyring::instance();
}

void ServerTest::foldAndNumberKeysAreTheProgramsOwn()
{
    PrivateServer &server = PrivateServer::instance();
    const QString database = server.createDatabase();
    usePhoneBookServer(server.uri(database));
    QCOMPARE(openPhoneBook(), PhoneBookOpening::Opened);
    QSqlQuery query(phoneBookDb);
    // Every code point below U+0250, and a sample above reaching the last plane.
    QVERIFY(query.exec("SELECT c, telefon_defteri_katla(chr(c)) FROM generate_series(1, 1114111) "
                       "c WHERE c < 592 OR (c % 61 = 0 AND c NOT BETWEEN 55296 AND 57343)"));
    int compared = 0;
    while (query.next()) {
        const uint c = query.value(0).toUInt();
        const QVector<uint> folded = query.value(1).toString().toUcs4();
        QVERIFY2(folded == QVector<uint>{uint(foldForSearch(char32_t(c)))},
                 qPrintable(QString::number(c, 16)));
        ++compared;
    }
    QVERIFY(compared > 18000);
    for (const QString number : {"0532 111 22 33", "+90 532 111", "0090 212 555", " +905", "90 5",
                                 "(0312) 444-55-66", "\u00a0+90 1", "٣٤ 12", "", "00905"}) {
        QVERIFY(query.prepare("SELECT telefon_defteri_numara(?)"));
        query.addBindValue(number);
        QVERIFY(query.exec() && query.next());
        QCOMPARE(query.value(0).toString().toLatin1(), phoneNumberKey(number));
    }
    closePhoneBook();
    usePhoneBookServer(QString());
    server.dropDatabase(database);
}

void ServerTest::addressesAreReadAsLibpqReadsThem_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("described"); // empty: refused
    QTest::addColumn<QString>("options");
    QTest::newRow("host and database") << "postgresql://ofis-sunucu/telefon"
                                       << "ofis-sunucu/telefon"
                                       << "connect_timeout=5";
    QTest::newRow("user and port") << "postgresql://ali:gizli@10.0.0.5:5433/defter"
                                   << "ali@10.0.0.5:5433/defter"
                                   << "connect_timeout=5";
    QTest::newRow("socket directory") << "postgresql:///telefon?host=/run/postgresql"
                                      << "/run/postgresql/telefon"
                                      << "connect_timeout=5";
    QTest::newRow("TLS, a long wait bounded") << "postgres://h/d?sslmode=require&connect_timeout=60"
                                              << "h/d"
                                              << "sslmode=require;connect_timeout=5";
    QTest::newRow("a primary and a standby")
        << "postgresql://ali@birincil:5432,yedek:5433/defter?target_session_attrs=read-write"
        << "ali@birincil:5432,yedek:5433/defter"
        << "target_session_attrs=read-write;port=5432,5433;connect_timeout=5";
    QTest::newRow("two socket directories, one port")
        << "postgresql:///defter?host=/run/a,/run/b&port=5433"
        << "/run/a:5433,/run/b:5433/defter"
        << "connect_timeout=5";
    QTest::newRow("not a URI") << "ofis-sunucu"
                               << ""
                               << "";
    QTest::newRow("a value the driver would split at its ;")
        << "postgresql://h/d?application_name=a%3Bsslmode=disable"
        << ""
        << "";
    QTest::newRow("an option that would add another")
        << "postgresql://h/d?application_name=a%20sslmode%3Ddisable"
        << ""
        << "";
}

void ServerTest::addressesAreReadAsLibpqReadsThem()
{
    QFETCH(QString, uri);
    QFETCH(QString, described);
    QFETCH(QString, options);
    QString error;
    const std::optional<ServerAddress> address = parseServerUri(uri, error);
    QCOMPARE(address.has_value(), !described.isEmpty());
    if (!address) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(describeServer(*address), described);
    QCOMPARE(address->options, options);
    QVERIFY(!describeServer(*address).contains(QStringLiteral("gizli")));
}

void ServerTest::aRoleWithoutCreateRightsWorksWithWhatExists()
{
    PrivateServer &server = PrivateServer::instance();
    const QString database = server.createDatabase();
    server.psql(database, "CREATE ROLE kisitli LOGIN");
    usePhoneBookServer(server.uri(database, "kisitli"));
    // Nothing there and nothing may be made: the open fails, naming the server.
    QCOMPARE(openPhoneBook(), PhoneBookOpening::Failed);
    QVERIFY2(openingFailure().contains("kisitli@" + server.socketDirectory()),
             qPrintable(openingFailure()));
    closePhoneBook();

    // A plain table the administrator made: usable, searched by case only, advice given.
    server.psql(database, "CREATE TABLE telefon (id bigint GENERATED BY DEFAULT AS IDENTITY "
                          "PRIMARY KEY, adsoyad text, telefon text, cep text, mail text); "
                          "GRANT ALL ON telefon TO kisitli");
    QCOMPARE(openPhoneBook(), PhoneBookOpening::Opened);
    QVERIFY(serverAdvice().contains("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
    QSqlQuery query(phoneBookDb);
    QVERIFY(runStatement(query, insertStatement("ŞULE Ali", "0532", "", "")));
    QCOMPARE(insertedId(query), Q_INT64_C(1));
    QCOMPARE(searchIds("ALI"), QVector<qint64>{1});
    closePhoneBook();

    // Once the administrator opened it, the role has the whole schema and no advice.
    usePhoneBookServer(server.uri(database));
    QCOMPARE(openPhoneBook(), PhoneBookOpening::Opened);
    QVERIFY(serverAdvice().isEmpty());
    closePhoneBook();
    server.psql(database, "GRANT SELECT ON telefon_defteri_surum TO kisitli");
    usePhoneBookServer(server.uri(database, "kisitli"));
    QCOMPARE(openPhoneBook(), PhoneBookOpening::Opened);
    QVERIFY(serverAdvice().isEmpty());
    QCOMPARE(searchIds("sule"), QVector<qint64>{1});
    QCOMPARE(searchIds("+90 532"), QVector<qint64>{1});
    closePhoneBook();
    usePhoneBookServer(QString());
    server.dropDatabase(database);
    server.psql("postgres", "DROP ROLE kisitli");
}

void ServerTest::aTableOfAnotherShapeIsRefused()
{
    PrivateServer &server = PrivateServer::instance();
    const QString database = server.createDatabase();
    server.psql(database, "CREATE TABLE telefon (id text, adsoyad int, notlar text); "
                          "INSERT INTO telefon VALUES ('x', 7, 'not')");
    usePhoneBookServer(server.uri(database));
    QCOMPARE(openPhoneBook(), PhoneBookOpening::Failed);
    QVERIFY2(openingFailure().contains("bir telefon defteri değil") &&
                 openingFailure().contains("Bulunan sütunlar: id text, adsoyad integer, notlar "
                                           "text") &&
                 openingFailure().contains("Beklenen: id"),
             qPrintable(openingFailure()));
    // Nothing was made beside it, and no advice is given for it.
    QVERIFY(serverAdvice().isEmpty());
    QCOMPARE(server.psql(database, "SELECT to_regclass('telefon_defteri_surum') IS NULL"),
             QStringLiteral("t"));
    closePhoneBook();

    // An id the server does not give is refused too: every save would fail.
    server.psql(database, "DROP TABLE telefon; CREATE TABLE telefon (id bigint PRIMARY KEY, "
                          "adsoyad text, telefon text, cep text, mail varchar(80))");
    QCOMPARE(openPhoneBook(), PhoneBookOpening::Failed);
    closePhoneBook();
    server.psql(database, "ALTER TABLE telefon ALTER id ADD GENERATED BY DEFAULT AS IDENTITY");
    QCOMPARE(openPhoneBook(), PhoneBookOpening::Opened);
    closePhoneBook();
    usePhoneBookServer(QString());
    server.dropDatabase(database);
}

void ServerTest::aRoleThatMayOnlyReadIsToldSo()
{
    PrivateServer &server = PrivateServer::instance();
    std::unique_ptr<WindowFixture> fixture = std::make_unique<WindowFixture>(
        [](const SideConnection &seed) { seed.insert("Ali Veli", "0212 1"); });
    const QString database = fixture->cwd.database();
    server.psql(database, "INSERT INTO telefon (adsoyad) VALUES ('Eski Kayıt'); DELETE FROM "
                          "telefon WHERE adsoyad = 'Eski Kayıt'");
    const QVector<QVariantList> before = fixture->side.rows();
    fixture->window.reset();
    server.psql(database, "CREATE ROLE okur LOGIN; GRANT SELECT ON ALL TABLES IN SCHEMA public "
                          "TO okur; CREATE ROLE yazar LOGIN; GRANT SELECT, INSERT, UPDATE, "
                          "DELETE ON telefon TO yazar; GRANT USAGE ON ALL SEQUENCES IN SCHEMA "
                          "public TO yazar; GRANT SELECT ON ALL TABLES IN SCHEMA public TO yazar");
    const QString readOnly = QStringLiteral("Bu defter salt okunur: değiştirme yetkiniz yok.");
    const auto showsReadOnly = [&](MainWindow &window) {
        QVERIFY2(window.windowTitle().endsWith(" (salt okunur)"), qPrintable(window.windowTitle()));
        for (const char *button : {"btn_kaydet", "btn_sil"}) {
            QVERIFY(!child<QPushButton>(&window, button)->isEnabled());
            QCOMPARE(child<QPushButton>(&window, button)->toolTip(), readOnly);
        }
        const QStringList menu = menuTexts(&window);
        for (const char *action : {"İçe aktar…", "Yinelenenleri birleştir…", "Telefonlarla eşitle…",
                                   "Defteri geri al…", "Geri al"})
            QVERIFY2(menu.contains(QString::fromUtf8(action) + " (kapalı)"),
                     qPrintable(menu.join('|')));
        // What still reads is on.
        QVERIFY(menu.contains("Silinenler…") && menu.contains("CSV olarak dışa aktar…"));
        // Silinenler shows what was deleted, and brings nothing back.
        QStringList refusedButtons;
        whenDialogShown("DeletedDialog", [&](QDialog *dialog) {
            auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("logTable"));
            QCOMPARE(table->rowCount(), 1);
            chooseRow(table, 0);
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (!button->isEnabled() && button->toolTip() == readOnly)
                    refusedButtons << button->text();
            dialog->reject();
        });
        activate(&window);
        QTest::keyClick(&window, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(refusedButtons, QStringList({"Geri Getir", "Kalıcı Olarak Sil…"}));
        // A key that would save anyway is told why, and changes nothing.
        BoxAnswerer told({clickButton(QMessageBox::Ok)});
        QTest::keyClick(child<QLineEdit>(&window, "txt_telefon"), Qt::Key_Return);
        QCOMPARE(told.seen.size(), 1);
        QCOMPARE(told.seen.first().text, readOnly);
        QCOMPARE(fixture->side.rows(), before);
    };

    // A role that may only read: read only from the start.
    usePhoneBookServer(server.uri(database, "okur"));
    {
        MainWindow window;
        QCOMPARE(listModel(&window)->rowCount(), 1);
        QMetaObject::invokeMethod(&window, "on_tbl_liste_doubleClicked",
                                  Q_ARG(QModelIndex, listModel(&window)->index(0, 1)));
        typeInto(&window, "txt_telefon", "0212 2");
        showsReadOnly(window);
        QCOMPARE(fieldText(&window, "txt_telefon"), QStringLiteral("0212 2"));
        window.close();
    }
    closePhoneBook();
    // The command line refuses to write, in Turkish, and still reads.
    QFile csv(fixture->cwd.path() + "/yeni.csv");
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("Ad Soyad;Telefon\r\nZeki Öz;0212 9\r\n");
    csv.close();
    const auto imported = runAktar(
        fixture->cwd.path(), {"--sunucu", server.uri(database, "okur"), "import", "yeni.csv"});
    QCOMPARE(imported.first, 1);
    QVERIFY2(imported.second.contains("bu defter salt okunur, değiştirme yetkiniz yok; hiçbir "
                                      "şey değiştirilmedi"),
             qPrintable(imported.second));
    QCOMPARE(runAktar(fixture->cwd.path(),
                      {"--sunucu", server.uri(database, "okur"), "export", "liste.csv"})
                 .first,
             0);
    QCOMPARE(fixture->side.rows(), before);

    // Rights taken away while the window is open: the refusal itself, never "changed
    // elsewhere" and never the driver's text alone, and read only from then on.
    usePhoneBookServer(server.uri(database, "yazar"));
    {
        MainWindow window;
        QVERIFY(child<QPushButton>(&window, "btn_kaydet")->isEnabled());
        QVERIFY(!window.windowTitle().contains("salt okunur"));
        server.psql(database, "REVOKE INSERT, UPDATE, DELETE ON telefon FROM yazar");
        QMetaObject::invokeMethod(&window, "on_tbl_liste_doubleClicked",
                                  Q_ARG(QModelIndex, listModel(&window)->index(0, 1)));
        typeInto(&window, "txt_telefon", "0212 2");
        const SeenBox save = pressSave(&window);
        QCOMPARE(save.title, QStringLiteral("Hata"));
        QVERIFY2(save.text.startsWith("Bu defteri değiştirme yetkiniz yok; değişiklik "
                                      "kaydedilmedi.\n") &&
                     save.text.contains("permission denied"),
                 qPrintable(save.text));
        QCOMPARE(fieldText(&window, "txt_telefon"), QStringLiteral("0212 2"));
        showsReadOnly(window);
        window.close();
    }
    closePhoneBook();
    server.psql(database, "DROP OWNED BY okur; DROP OWNED BY yazar");
    fixture.reset();
    server.psql("postgres", "DROP ROLE okur; DROP ROLE yazar");
}

namespace
{

// Answers the password dialog once it shows, from inside its own event loop: the password
// typed, hidden, and "Parolayı hatırla" as given. What the dialog said is kept.
void answerPassword(const QString &password, bool remember, QString *said = nullptr,
                    bool *answered = nullptr)
{
    whenDialogShown("PasswordDialog", [=](QDialog *dialog) {
        auto *box = dialog->findChild<QCheckBox *>();
        auto *edit = dialog->findChild<QLineEdit *>();
        if (!box || box->text() != QStringLiteral("Parolayı hatırla") || !edit ||
            edit->echoMode() != QLineEdit::Password) {
            dialog->reject();
            return;
        }
        box->setChecked(remember);
        if (said)
            *said = dialog->findChild<QLabel *>()->text();
        if (answered)
            *answered = true;
        edit->setText(password);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

// Opens a window on the book and closes it; false when any box or dialog showed.
bool opensWithoutAsking()
{
    bool asked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&asked] {
        if (QWidget *shown = QApplication::activeModalWidget()) {
            asked = true;
            shown->close();
        }
    });
    watch.start(10);
    {
        MainWindow window;
        asked = asked || !phoneBookDb.isOpen();
    }
    closePhoneBook();
    return !asked;
}

} // namespace

void ServerTest::aPasswordIsAskedOnceAndNeverShown()
{
    PrivateServer &server = PrivateServer::instance();
    const QString database = server.createDatabase();
    server.psql(database, "CREATE ROLE sifreli LOGIN PASSWORD 'doğru parola'; GRANT ALL ON "
                          "SCHEMA public TO sifreli; GRANT ALL ON DATABASE " +
                              database + " TO sifreli");
    usePhoneBookServer(server.uri(database, "sifreli"));
    QCOMPARE(openPhoneBook(), PhoneBookOpening::NeedsPassword);
    setServerPassword("yanlış parola");
    QCOMPARE(openPhoneBook(), PhoneBookOpening::Failed);
    QVERIFY(openingFailure().contains("password authentication failed"));
    QVERIFY(!openingFailure().contains("yanlış"));
    setServerPassword("doğru parola");
    QCOMPARE(openPhoneBook(), PhoneBookOpening::Opened);
    closePhoneBook();

    // The window asks with hidden input, and opens with what was typed.
    setServerPassword(QString());
    bool answered = false;
    answerPassword("doğru parola", false, nullptr, &answered);
    MainWindow window;
    QVERIFY(answered);
    QVERIFY(phoneBookDb.isOpen());
    // The title names the role, the server and the database, never the password.
    QVERIFY2(window.windowTitle().startsWith("TELEFON DEFTERİ — sifreli@") &&
                 window.windowTitle().endsWith("/" + database) &&
                 !window.windowTitle().contains("parola"),
             qPrintable(window.windowTitle()));
    window.close();
    closePhoneBook();
    setServerPassword(QString());
    usePhoneBookServer(QString());
    server.dropDatabase(database);
    server.psql("postgres", "DROP OWNED BY sifreli; DROP ROLE sifreli");
}

void ServerTest::aRememberedPasswordComesFromTheKeyringAfterLibpqsOwn()
{
    PrivateServer &server = PrivateServer::instance();
    const PrivateKeyring &keyring = PrivateKeyring::instance();
    WorkingDirectory cwd;
    const QString database = cwd.database();
    server.psql(database, "CREATE ROLE hatirlanan LOGIN SUPERUSER PASSWORD 'gizli parola ş'");
    usePhoneBookServer(server.uri(database, "hatirlanan"));
    const QString book = phoneBookName();
    QVERIFY(book.startsWith("hatirlanan@"));

    // Remembered when asked to be: in the keyring, nowhere else.
    bool answered = false;
    answerPassword("gizli parola ş", true, nullptr, &answered);
    {
        MainWindow window;
        QVERIFY(answered);
        QVERIFY(phoneBookDb.isOpen());
    }
    closePhoneBook();
    setServerPassword(QString());
    QCOMPARE(keyring.lookup(book), QStringLiteral("gizli parola ş"));
    QVERIFY(!PrivateKeyring::anyFileHolds(
        {cwd.path(), qEnvironmentVariable("XDG_CONFIG_HOME"), keyring.directory()},
        "gizli parola"));
    // Not asked again, in the window or on the command line.
    QVERIFY(opensWithoutAsking());
    setServerPassword(QString());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TELEFON_DEFTERI_SUNUCU", server.uri(database, "hatirlanan"));
    QCOMPARE(runAktar(cwd.path(), {"export", "kisiler.csv"}, environment).first, 0);

    // libpq's own password file comes first: the keyring's is not even tried.
    keyring.store(book, "yanlış");
    QFile passwords(cwd.path() + "/pgpass");
    QVERIFY(passwords.open(QIODevice::WriteOnly));
    passwords.write("*:*:*:hatirlanan:gizli parola ş\n");
    passwords.close();
    passwords.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("PGPASSFILE", QFile::encodeName(passwords.fileName()));
    QVERIFY(opensWithoutAsking());
    qunsetenv("PGPASSFILE");
    QCOMPARE(keyring.lookup(book), QStringLiteral("yanlış"));

    // A remembered password the server refuses: asked for, and forgotten once another
    // opens the book without being remembered.
    QString said;
    answerPassword("gizli parola ş", false, &said);
    {
        MainWindow window;
        QVERIFY(phoneBookDb.isOpen());
    }
    closePhoneBook();
    setServerPassword(QString());
    QVERIFY2(said.contains("Anahtarlıkta hatırlanan parola kabul edilmedi."), qPrintable(said));
    QVERIFY(keyring.lookup(book).isEmpty());
    usePhoneBookServer(QString());
    server.psql(database, "DROP OWNED BY hatirlanan");
    server.psql("postgres", "DROP ROLE hatirlanan");
}

void ServerTest::aRestartedServerIsReachedAgain()
{
    WindowFixture fixture([](const SideConnection &seed) { seed.insert("Ali Veli"); });
    MainWindow *window = fixture.window.get();
    QCOMPARE(listModel(window)->rowCount(), 1);
    PrivateServer::instance().stop();
    // Down: the save says why and the form keeps what was typed.
    typeInto(window, "txt_adsoyad", "Yeniden Bağlanan");
    const SeenBox down = pressSave(window);
    QCOMPARE(down.title, QStringLiteral("Hata"));
    const QString unreachable = QStringLiteral(
        "Sunucuyla bağlantı kurulamadı; değişiklik kaydedilmedi. Biraz sonra tekrar deneyin.\n");
    QVERIFY2(down.text.startsWith(unreachable) && down.text.size() > unreachable.size(),
             qPrintable(down.text));
    QCOMPARE(fieldText(window, "txt_adsoyad"), QStringLiteral("Yeniden Bağlanan"));
    // Up again: the next save connects again, transparently.
    PrivateServer::instance().start();
    QCOMPARE(pressSave(window).text, QStringLiteral("Kaydedildi"));
    QCOMPARE(listModel(window)->rowCount(), 2);
    // Listening again on the new connection.
    PrivateServer::instance().psql(fixture.cwd.database(),
                                   "INSERT INTO telefon (adsoyad) VALUES ('Başka Masa')");
    QTRY_COMPARE_WITH_TIMEOUT(listModel(window)->rowCount(), 3, 30000);
}

void ServerTest::aPromotedStandbyTakesTheBookOver()
{
    std::unique_ptr<PrivateServer> primary = PrivateServer::another();
    const QString database = primary->createDatabase();
    usePhoneBookServer(primary->uri(database));
    QCOMPARE(openPhoneBook(), PhoneBookOpening::Opened); // the schema, before the copy
    closePhoneBook();
    std::unique_ptr<PrivateServer> standby = primary->standby();
    // Each commit waits until the standby has applied it, so that a commit can be caught
    // between the two.
    primary->psql("postgres", "ALTER SYSTEM SET synchronous_standby_names = '*'");
    primary->psql("postgres", "SELECT pg_reload_conf()");
    primary->psql("postgres",
                  "ALTER DATABASE " + database + " SET synchronous_commit = 'remote_apply'");
    QVERIFY(QTest::qWaitFor(
        [&] {
            return primary->psql("postgres", "SELECT count(*) FROM pg_stat_replication WHERE "
                                             "sync_state = 'sync'") == "1";
        },
        30000));
    const QString uri =
        QStringLiteral("postgresql:///%1?host=%2,%3&user=postgres&target_session_attrs=read-write")
            .arg(database, primary->socketDirectory(), standby->socketDirectory());
    usePhoneBookServer(uri);
    {
        MainWindow window;
        QVERIFY2(window.windowTitle().contains(primary->socketDirectory() + "," +
                                               standby->socketDirectory()),
                 qPrintable(window.windowTitle()));
        typeInto(&window, "txt_adsoyad", "Önce Kaydedilen");
        QCOMPARE(pressSave(&window).text, QStringLiteral("Kaydedildi"));

        // The primary goes while a save's commit waits for the standby: no server can say
        // yet whether it committed, and the form keeps it.
        standby->psql("postgres", "SELECT pg_wal_replay_pause()");
        click(&window, "btn_yeni");
        typeInto(&window, "txt_adsoyad", "Kesilen Kayıt");
        primary->stopAfter(3);
        const SeenBox cut = pressSave(&window);
        QVERIFY2(cut.text.startsWith("Sunucuyla bağlantı kayıt sırasında koptu; değişikliğin "
                                     "kaydedilip kaydedilmediği henüz bilinmiyor."),
                 qPrintable(cut.text));
        QCOMPARE(fieldText(&window, "txt_adsoyad"), QStringLiteral("Kesilen Kayıt"));

        // The standby takes over with the commit: saved again, it is found saved, once.
        standby->psql("postgres", "SELECT pg_wal_replay_resume()");
        standby->promote();
        const auto saved = [&] {
            return standby->psql(database,
                                 "SELECT count(*) FROM telefon WHERE adsoyad = 'Kesilen Kayıt'");
        };
        QCOMPARE(saved(), QStringLiteral("1"));
        QCOMPARE(pressSave(&window).text, QStringLiteral("Kaydedildi"));
        QCOMPARE(saved(), QStringLiteral("1"));
        QCOMPARE(fieldText(&window, "txt_id"),
                 standby->psql(database, "SELECT id FROM telefon WHERE adsoyad = 'Kesilen Kayıt'"));

        // The desk listens on the new primary, and reads another desk's changes there.
        standby->psql(database, "INSERT INTO telefon (adsoyad) VALUES ('Yeni Birincilden')");
        QTRY_COMPARE_WITH_TIMEOUT(listModel(&window)->rowCount(), 3, 30000);
        typeInto(&window, "txt_ara", "birincilden");
        QCOMPARE(listModel(&window)->rowCount(), 1);
    }
    closePhoneBook();
    // The command line finds the new primary behind the old one's address too.
    WorkingDirectory cwd;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TELEFON_DEFTERI_SUNUCU", uri);
    QCOMPARE(runAktar(cwd.path(), {"export", "liste.csv"}, environment).first, 0);
    QFile exported(cwd.path() + "/liste.csv");
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QString listed = QString::fromUtf8(exported.readAll());
    QCOMPARE(listed.count("Kesilen Kayıt"), 1);
    QVERIFY(listed.contains("Yeni Birincilden"));
    usePhoneBookServer(QString());
}

void ServerTest::anInterruptedSaveThatNeverCommittedIsSavedOnce()
{
    std::unique_ptr<PrivateServer> primary = PrivateServer::another();
    const QString database = primary->createDatabase();
    usePhoneBookServer(primary->uri(database));
    QCOMPARE(openPhoneBook(), PhoneBookOpening::Opened);
    closePhoneBook();
    // A commit that waits in a deferred trigger, before the server writes it.
    primary->psql(database,
                  "CREATE FUNCTION bekle() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM "
                  "pg_sleep(20); RETURN NULL; END $$; CREATE CONSTRAINT TRIGGER bekle AFTER "
                  "INSERT ON telefon DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE "
                  "FUNCTION bekle()");
    std::unique_ptr<PrivateServer> standby = primary->standby();
    usePhoneBookServer(
        QStringLiteral("postgresql:///%1?host=%2,%3&user=postgres&target_session_attrs=read-write")
            .arg(database, primary->socketDirectory(), standby->socketDirectory()));
    MainWindow window;
    typeInto(&window, "txt_adsoyad", "Hiç Kaydedilmeyen");
    primary->stopAfter(3);
    QVERIFY(pressSave(&window).text.startsWith("Sunucuyla bağlantı kayıt sırasında koptu"));
    standby->promote();
    standby->psql(database, "DROP TRIGGER bekle ON telefon");
    // The new primary says the transaction never committed: saved now, once.
    QCOMPARE(pressSave(&window).text, QStringLiteral("Kaydedildi"));
    QCOMPARE(
        standby->psql(database, "SELECT count(*) FROM telefon WHERE adsoyad = 'Hiç Kaydedilmeyen'"),
        QStringLiteral("1"));
    QCOMPARE(listModel(&window)->rowCount(), 1);
    window.close();
    closePhoneBook();
    usePhoneBookServer(QString());
}

void ServerTest::everySessionHasTimeLimitsAndNoneStaysInATransaction()
{
    const auto limits = [](const QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!query.exec("SELECT current_setting('lock_timeout') || ' ' || "
                        "current_setting('statement_timeout') || ' ' || "
                        "current_setting('idle_in_transaction_session_timeout')") ||
            !query.next())
            return QStringLiteral("refused: ") + query.lastError().text();
        return query.value(0).toString();
    };
    {
        WindowFixture fixture([](const SideConnection &seed) { seed.insert("Ali Veli"); });
        MainWindow *window = fixture.window.get();
        QCOMPARE(limits(phoneBookDb), QStringLiteral("5s 1min 30s"));
        // The connections of the background work have them too.
        QString own;
        QVERIFY(
            readOnOwnConnection(bookAddress(), [&](const QSqlDatabase &db) { own = limits(db); }));
        QCOMPARE(own, QStringLiteral("5s 1min 30s"));
        // After a save and a delete, no session of the book waits in a transaction.
        typeInto(window, "txt_adsoyad", "Zeki Öz");
        QCOMPARE(pressSave(window).text, QStringLiteral("Kaydedildi"));
        BoxAnswerer confirm({clickButton(QMessageBox::Yes)});
        click(window, "btn_sil");
        QCOMPARE(listModel(window)->rowCount(), 1);
        QCOMPARE(PrivateServer::instance().psql(
                     fixture.cwd.database(),
                     "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                     "AND pid <> pg_backend_pid() AND state LIKE 'idle in transaction%'"),
                 QStringLiteral("0"));
        // What the administrator set for the database is kept.
        PrivateServer::instance().psql(
            fixture.cwd.database(),
            "ALTER DATABASE " + fixture.cwd.database() +
                " SET idle_in_transaction_session_timeout = '2min'; ALTER DATABASE " +
                fixture.cwd.database() + " SET lock_timeout = '10s'");
        closePhoneBook();
        QCOMPARE(openPhoneBook(), PhoneBookOpening::Opened);
        QCOMPARE(limits(phoneBookDb), QStringLiteral("10s 1min 2min"));
    }
}

void ServerTest::ownSavesAreNotTakenForAnotherDesks()
{
    WindowFixture fixture([](const SideConnection &seed) { seed.insert("Ali Veli"); });
    MainWindow *window = fixture.window.get();
    QCOMPARE(listModel(window)->rowCount(), 1);
    const qint64 before = serverChanges();
    typeInto(window, "txt_adsoyad", "Kendi Kaydım");
    QCOMPARE(pressSave(window).text, QStringLiteral("Kaydedildi"));
    typeInto(window, "txt_telefon", "0212");
    QCOMPARE(pressSave(window).text, QStringLiteral("Güncellendi"));
    // Told after this desk's own: once it shows, both notifications have been read.
    PrivateServer::instance().psql(fixture.cwd.database(),
                                   "INSERT INTO telefon (adsoyad) VALUES ('Başka Masa')");
    QTRY_COMPARE_WITH_TIMEOUT(listModel(window)->rowCount(), 3, 30000);
    QCOMPARE(serverChanges(), before + 1);
}

void ServerTest::changesMadeWhileAwayArriveOnceByRevision()
{
    WindowFixture fixture([](const SideConnection &seed) {
        for (const char *name : {"Can Er", "Ali Veli", "Ece Su"})
            seed.insert(name);
    });
    MainWindow *window = fixture.window.get();
    const auto listed = [window] {
        QStringList names;
        for (int row = 0; row < listModel(window)->rowCount(); ++row)
            names << listModel(window)->index(row, 1).data().toString();
        return names;
    };
    // Sorted by name: the order takes each change by its id and values.
    emit child<QTableView>(window, "tbl_liste")->horizontalHeader()->sectionClicked(1);
    QCOMPARE(listed(), QStringList({"Ali Veli", "Can Er", "Ece Su"}));
    // Once the window follows the book.
    fixture.cwd.runOtherProgram("INSERT INTO telefon (adsoyad) VALUES ('Deniz Ak')");
    QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringList({"Ali Veli", "Can Er", "Deniz Ak", "Ece Su"}),
                              30000);
    // The index is read before the connection goes: one cut off with it is read whole again.
    auto *index = window->findChild<PhoneBookIndex *>();
    QVERIFY(QTest::qWaitFor([index] { return index->ready() && !index->readingChanges(); }, 30000));
    // The connection is lost, and other desks change the book before it is made again.
    PrivateServer::instance().stop();
    PrivateServer::instance().start();
    fixture.cwd.runOtherProgram("INSERT INTO telefon (adsoyad) VALUES ('Bora Tan'); UPDATE "
                                "telefon SET adsoyad = 'Zeki Öz' WHERE adsoyad = 'Ali Veli'; "
                                "DELETE FROM telefon WHERE adsoyad IN ('Ece Su', 'Deniz Ak')");
    QStringList present;
    int gone = 0;
    bool whole = false;
    connect(index, &PhoneBookIndex::changesFound, window,
            [&](const QVector<Entry> &changed, const QVector<qint64> &deleted, bool all) {
                for (const Entry &entry : changed)
                    present << entry.adsoyad;
                gone += deleted.size();
                whole = whole || all;
            });
    const QStringList expected = {"Bora Tan", "Can Er", "Zeki Öz"};
    QTRY_COMPARE_WITH_TIMEOUT(listed(), expected, 30000);
    // Named by the log, each once, not found by reading the book again; a reading cut off
    // by the restart is made again a little later, the store listing them meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(present, QStringList({"Zeki Öz", "Bora Tan"}), 30000);
    QCOMPARE(gone, 2);
    QCOMPARE(whole, false);
    // And what comes after, once.
    fixture.cwd.runOtherProgram("UPDATE telefon SET adsoyad = 'Ada Er' WHERE adsoyad = 'Can Er'");
    QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringList({"Ada Er", "Bora Tan", "Zeki Öz"}), 30000);
}

void ServerTest::anIndexReadingCutOffIsMadeAgainByRevision()
{
    const BookFixture book([](const SideConnection &seed) {
        for (const char *name : {"Ali Veli", "Ece Su"})
            seed.insert(name);
    });
    QCOMPARE(book.opening, PhoneBookOpening::Opened);
    PhoneBookIndex index;
    bool whole = false;
    QStringList present;
    connect(&index, &PhoneBookIndex::changesFound,
            [&](const QVector<Entry> &changed, const QVector<qint64> &, bool all) {
                for (const Entry &entry : changed)
                    present << entry.adsoyad;
                whole = whole || all;
            });
    index.rebuild();
    QVERIFY(QTest::qWaitFor([&index] { return index.ready(); }, 30000));
    // Another desk's changes, and the server goes away before they are read: the store
    // answers meanwhile, and once it is back they are read from the index's revision.
    book.cwd.runOtherProgram("INSERT INTO telefon (adsoyad) VALUES ('Geri Gelen'); UPDATE "
                             "telefon SET adsoyad = 'Zeki Öz' WHERE adsoyad = 'Ali Veli'");
    PrivateServer::instance().stop();
    QVERIFY(index.refresh());
    QVERIFY(QTest::qWaitFor([&index] { return !index.readingChanges(); }, 30000));
    QVERIFY(!index.ready());
    PrivateServer::instance().start();
    QVERIFY(QTest::qWaitFor([&index] { return index.ready() && !index.readingChanges(); }, 30000));
    QCOMPARE(present, QStringList({"Zeki Öz", "Geri Gelen"}));
    QVERIFY(!whole);
    QCOMPARE(index.ready()->search("geri gelen").size(), 1);
    QVERIFY(index.ready()->search("ali").isEmpty());
    QCOMPARE(index.ready()->size(), 3);
    index.stop();
    closePhoneBook();
}

void ServerTest::theCommandLineWorksOnTheServer()
{
    WorkingDirectory cwd;
    const QString uri = PrivateServer::instance().uri(cwd.database());
    const auto aktar = [&cwd](const QStringList &arguments, const QString &server = QString()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TELEFON_DEFTERI_SUNUCU", server);
        return runAktar(cwd.path(), arguments, environment);
    };
    QFile csv(cwd.path() + "/kisiler.csv");
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("Ad Soyad;Telefon;Cep;Mail\r\nŞule Öztürk;0212 1;0532 1;s@o.tr\r\nAli Veli;;;\r\n");
    csv.close();

    QCOMPARE(aktar({"--sunucu", uri, "import", "kisiler.csv"}).first, 0);
    const auto again = aktar({"--sunucu=" + uri, "import", "kisiler.csv"});
    QCOMPARE(again.first, 0);
    QVERIFY2(again.second.contains(
                 "0 yeni kişi eklendi, 0 kişi tamamlandı, 2 kişi defterde zaten vardı"),
             qPrintable(again.second));
    QCOMPARE(PrivateServer::instance().psql(cwd.database(),
                                            "SELECT string_agg(adsoyad || '|' || cep, ',' ORDER "
                                            "BY id) FROM telefon"),
             QStringLiteral("Şule Öztürk|0532 1,Ali Veli|"));
    // Named by the environment; nothing is written into the working directory.
    QCOMPARE(aktar({"export", "liste.vcf"}, uri).first, 0);
    QFile vcard(cwd.path() + "/liste.vcf");
    QVERIFY(vcard.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(vcard.readAll()).contains("FN:Şule Öztürk"));
    QVERIFY(!QFile::exists(cwd.path() + "/database.db"));

    const auto refused = aktar(
        {"--sunucu",
         "postgresql://sifreli:gizli1@/yok?host=" + PrivateServer::instance().socketDirectory(),
         "export", "x.csv"});
    QCOMPARE(refused.first, 1);
    QVERIFY2(refused.second.contains("sifreli@"), qPrintable(refused.second));
    QVERIFY(!refused.second.contains("gizli1"));
    QVERIFY(!QFile::exists(cwd.path() + "/x.csv"));
    QCOMPARE(aktar({"--sunucu"}).first, 2);
}

QTEST_MAIN(ServerTest)
#include "tst_server.moc"
