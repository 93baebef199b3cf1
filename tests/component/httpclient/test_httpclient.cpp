#include "fixtures.h"
#include "logcapture.h"
#include "platformcontrol.h"
#include "testfiles.h"

#include <QUdpSocket>
#include <QtTest>

#include <curl/curl.h>

namespace
{

QJsonObject header(const QJsonObject& request)
{
    return request.value(QStringLiteral("headers")).toObject();
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void sendsWhatWasAsked_data();
    void sendsWhatWasAsked();
    void portZeroIsTheDefaultPort();
    void encodesTheQuery();
    void handsOverStatusAndBody_data();
    void handsOverStatusAndBody();
    void reusesTheConnection();
    void survivesARestartedServer();
    void ignoresTheEnvironment();
    void endsWithinTheReplyTime();
    void endsWhenNobodyShakesHands();
    void endsWithASilentNameServer();
    void brokenRepliesFail_data();
    void brokenRepliesFail();
    void readsUnusualReplies_data();
    void readsUnusualReplies();
    void limitsTheReply();
    void survivesAClosedConnection();
    void badUrlsFail_data();
    void badUrlsFail();
    void logsOneLineWithoutSecrets();

private:
    void fault(const QString& path, const QJsonObject& action) { m_platform.addFault({{"path", path}}, action); }

    PlatformControl m_platform;
};

void TestHttpClient::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("ROOM"), "run this inside a room with the simulated platform");
}

void TestHttpClient::init()
{
    m_platform.clearFaults();
    m_platform.patchState(
        {{"tls", QJsonObject{{"certificate", "server"}, {"demand_client_certificate", false}}}, {"listening", true}});
    m_platform.clearRecord();
}

void TestHttpClient::sendsWhatWasAsked_data()
{
    QTest::addColumn<bool>("post");
    QTest::addColumn<QString>("body");
    QTest::newRow("GET with a body") << false << QStringLiteral("{\"username\":\"张三\"}");
    QTest::newRow("GET without a body") << false << QString();
    QTest::newRow("POST") << true << QStringLiteral("{\"username\":\"张三\"}");
    QTest::newRow("POST without a body") << true << QString();
    // curl would ask for permission to send a body this long.
    QTest::newRow("long POST") << true << QString(2 * 1024 * 1024, QLatin1Char('x'));
}

void TestHttpClient::sendsWhatWasAsked()
{
    QFETCH(bool, post);
    QFETCH(QString, body);
    fault(QStringLiteral("/t"), {{"status", 200}, {"body", "ok"}});
    Client client;
    const QString url = kServer + QStringLiteral("/t");
    QCOMPARE(post ? client.post(url, body) : client.get(url, body), 200);
    QCOMPARE(client.reply, QStringLiteral("ok"));

    const QList<QJsonObject> requests = m_platform.record(QStringLiteral("http"));
    QCOMPARE(requests.size(), 1);
    const QJsonObject& request = requests.first();
    QCOMPARE(request.value("method").toString(), post ? QStringLiteral("POST") : QStringLiteral("GET"));
    QCOMPARE(request.value("body").toString(), body);
    const QJsonValue type = header(request).value("content-type");
    QCOMPARE(type.toString(), body.isEmpty() ? QString() : QStringLiteral("application/json"));
    QCOMPARE(type.isUndefined(), body.isEmpty());
    QVERIFY(!header(request).contains("expect"));
    QVERIFY(!header(request).contains("x-lumo-version"));
}

void TestHttpClient::portZeroIsTheDefaultPort()
{
    Client client;
    QCOMPARE(client.get(QStringLiteral("https://server.zent.test:0/uim/v3/client/status")), 200);
    QCOMPARE(client.get(QStringLiteral("http://server.zent.test:0/none")), 404);
    const QList<QJsonObject> requests = m_platform.record(QStringLiteral("http"));
    QCOMPARE(requests.size(), 2);
    QCOMPARE(header(requests.first()).value("host").toString(), QStringLiteral("server.zent.test"));
}

void TestHttpClient::encodesTheQuery()
{
    Client client;
    QCOMPARE(client.get(kStatusUrl + QStringLiteral("?username=张 三&keyword=a%2Bb%26c+d")), 200);
    QCOMPARE(m_platform.record(QStringLiteral("http")).value(0).value("raw_query").toString(),
             QStringLiteral("username=%E5%BC%A0%20%E4%B8%89&keyword=a%2Bb%26c+d"));
}

void TestHttpClient::handsOverStatusAndBody_data()
{
    QTest::addColumn<QJsonObject>("action");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reply");
    QTest::newRow("server error") << QJsonObject{{"status", 500}, {"body", "故障"}} << 500 << QStringLiteral("故障");
    QTest::newRow("empty reply") << QJsonObject{{"status", 200}, {"body", ""}} << 200 << QString();
    QTest::newRow("redirect") << QJsonObject{{"status", 302},
                                             {"body", "moved"},
                                             {"headers", QJsonObject{{"Location", kStatusUrl}}}}
                              << 302 << QStringLiteral("moved");
    QTest::newRow("invalid UTF-8") << QJsonObject{{"status", 200}, {"body_base64", "Yf/+wChi"}} << 200
                                   << QStringLiteral("a\uFFFD\uFFFD\uFFFD(b");
}

void TestHttpClient::handsOverStatusAndBody()
{
    QFETCH(QJsonObject, action);
    QFETCH(int, status);
    QFETCH(QString, reply);
    fault(QStringLiteral("/t"), action);
    const LogCapture log;
    Client client;
    QCOMPARE(client.get(kServer + QStringLiteral("/t")), status);
    QCOMPARE(client.reply, reply);
    QCOMPARE(m_platform.record(QStringLiteral("http")).size(), 1);
    QCOMPARE(log.lines(), QStringList());
}

void TestHttpClient::reusesTheConnection()
{
    Client client;
    QCOMPARE(client.get(kStatusUrl), 200);
    QCOMPARE(client.post(kServer + QStringLiteral("/uim/v3/client/join"), QStringLiteral("{}")), 200);
    QCOMPARE(client.get(kStatusUrl), 200);
    const QList<QJsonObject> requests = m_platform.record(QStringLiteral("http"));
    QCOMPARE(requests.size(), 3);
    for (const QJsonObject& request : requests)
        QCOMPARE(request.value("connection"), requests.first().value("connection"));
}

void TestHttpClient::survivesARestartedServer()
{
    Client client;
    QCOMPARE(client.get(kStatusUrl), 200);
    m_platform.patchState({{"listening", false}});
    QCOMPARE(client.get(kStatusUrl), -CURLE_COULDNT_CONNECT);
    QCOMPARE(client.reply, QString());
    m_platform.patchState({{"listening", true}});
    QCOMPARE(client.get(kStatusUrl), 200);
}

void TestHttpClient::ignoresTheEnvironment()
{
    const QList<QByteArray> names{"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"};
    for (const QByteArray& name : names)
        qputenv(name.constData(), "http://127.0.0.1:9");
    const QString netrc = qEnvironmentVariable("HOME") + QStringLiteral("/.netrc");
    testfiles::write(netrc, "machine server.zent.test login someone password secret\n");
    Client client;
    const int secure = client.get(kStatusUrl);
    const int plain = client.get(QStringLiteral("http://server.zent.test/none"));
    for (const QByteArray& name : names)
        qunsetenv(name.constData());
    testfiles::remove(netrc);

    QCOMPARE(secure, 200);
    QCOMPARE(plain, 404);
    for (const QJsonObject& request : m_platform.record(QStringLiteral("http")))
        QVERIFY(!header(request).contains("authorization"));
}

void TestHttpClient::endsWithinTheReplyTime()
{
    fault(QStringLiteral("/t"), {{"hang", true}});
    Client client;
    QCOMPARE(client.get(kServer + QStringLiteral("/t")), -CURLE_OPERATION_TIMEDOUT);
    QVERIFY2(client.elapsedMs >= 1950 && client.elapsedMs <= 2300, qPrintable(QString::number(client.elapsedMs)));
    client.api.setReplyTimer(1);
    QCOMPARE(client.get(kServer + QStringLiteral("/t")), -CURLE_OPERATION_TIMEDOUT);
    QVERIFY2(client.elapsedMs >= 950 && client.elapsedMs <= 1300, qPrintable(QString::number(client.elapsedMs)));
    client.api.setReplyTimer(0);
    QCOMPARE(client.get(kServer + QStringLiteral("/t")), -CURLE_OPERATION_TIMEDOUT);
    QVERIFY2(client.elapsedMs <= 1300, "a reply time of nothing is not for ever");
}

void TestHttpClient::endsWhenNobodyShakesHands()
{
    const RawServer server([](QTcpSocket& socket) { socket.waitForDisconnected(10000); });
    Client client;
    client.api.setReplyTimer(5);
    QCOMPARE(client.get(server.url(QStringLiteral("https"))), -CURLE_OPERATION_TIMEDOUT);
    QVERIFY2(client.elapsedMs >= 1450 && client.elapsedMs <= 1800, qPrintable(QString::number(client.elapsedMs)));
}

void TestHttpClient::endsWithASilentNameServer()
{
    // Without a socket the port would be unreachable, which ends a lookup at once.
    QUdpSocket nameServer;
    QVERIFY2(nameServer.bind(QHostAddress(QStringLiteral("127.0.0.53")), 53), qPrintable(nameServer.errorString()));
    QElapsedTimer timer;
    timer.start();
    {
        Client client;
        QVERIFY(client.get(QStringLiteral("https://silent.zent.test/")) < 0);
        QVERIFY2(client.elapsedMs >= 950, "the lookup was not answered by silence");
    }
    // Discarding the client does not wait for the lookup either.
    QVERIFY2(timer.elapsed() <= 2300, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(nameServer.waitForReadyRead(0) || nameServer.hasPendingDatagrams());
}

void TestHttpClient::brokenRepliesFail_data()
{
    QTest::addColumn<QJsonObject>("action");
    QTest::newRow("before the reply") << QJsonObject{{"drop", "before"}};
    QTest::newRow("in the body") << QJsonObject{
        {"drop", "mid"}, {"status", 200}, {"body", "{\"code\": 0, \"msg\": \"\"}"}};
    QTest::newRow("in the head") << QJsonObject{{"drop", "mid"}, {"status", 200}, {"body", ""}};
}

void TestHttpClient::brokenRepliesFail()
{
    QFETCH(QJsonObject, action);
    fault(QStringLiteral("/t"), action);
    Client client;
    for (const QString& server : {kServer, QStringLiteral("http://server.zent.test")}) {
        QVERIFY2(client.get(server + QStringLiteral("/t")) < 0, qPrintable(server));
        QCOMPARE(client.reply, QString());
    }
}

void TestHttpClient::readsUnusualReplies_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("chunks with a trailer") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                         "2\r\nok\r\n0\r\nX-Sum: 1\r\n\r\n");
    QTest::newRow("interim reply") << QByteArray("HTTP/1.1 103 Early Hints\r\nLink: x\r\n\r\n"
                                                 "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    QTest::newRow("bare line feeds") << QByteArray("HTTP/1.0 200 OK\n\nok");
}

void TestHttpClient::readsUnusualReplies()
{
    QFETCH(QByteArray, answer);
    const RawServer server([answer](QTcpSocket& socket) {
        socket.waitForReadyRead(5000);
        socket.write(answer);
        socket.waitForBytesWritten(5000);
    });
    Client client;
    QCOMPARE(client.get(server.url(QStringLiteral("http"))), 200);
    QCOMPARE(client.reply, QStringLiteral("ok"));
}

void TestHttpClient::limitsTheReply()
{
    constexpr int limit = 16 * 1024 * 1024;
    fault(QStringLiteral("/most"), {{"body_bytes", limit}});
    fault(QStringLiteral("/over"), {{"body_bytes", limit + 1}});
    fault(QStringLiteral("/far"), {{"body_bytes", 20 * 1000 * 1000}});
    Client client;
    client.api.setReplyTimer(20);
    QCOMPARE(client.get(kServer + QStringLiteral("/most")), 200);
    QCOMPARE(client.reply.size(), limit);
    QCOMPARE(client.get(kServer + QStringLiteral("/over")), -CURLE_FILESIZE_EXCEEDED);
    QCOMPARE(client.reply, QString());
    QCOMPARE(client.get(kServer + QStringLiteral("/far")), -CURLE_FILESIZE_EXCEEDED);

    // A reply that does not tell its length beforehand.
    const RawServer server([](QTcpSocket& socket) {
        socket.waitForReadyRead(5000);
        socket.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(limit + 1, 'x'));
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
        }
    });
    QCOMPARE(client.get(server.url(QStringLiteral("http"))), -CURLE_FILESIZE_EXCEEDED);
    QCOMPARE(client.reply, QString());
}

void TestHttpClient::survivesAClosedConnection()
{
    // Writing on after the other side has gone raises SIGPIPE, which would end this process.
    const RawServer server([](QTcpSocket& socket) { socket.abort(); });
    Client client;
    QVERIFY(client.post(server.url(QStringLiteral("http")), QString(8 * 1024 * 1024, QLatin1Char('x'))) < 0);
    QCOMPARE(client.get(kStatusUrl), 200);
}

void TestHttpClient::badUrlsFail_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("result");
    QTest::newRow("empty") << QString() << -CURLE_URL_MALFORMAT;
    QTest::newRow("no host") << QStringLiteral("https://:443/x") << -CURLE_URL_MALFORMAT;
    QTest::newRow("no scheme") << QStringLiteral("server.zent.test/x") << -CURLE_URL_MALFORMAT;
    QTest::newRow("port beyond the last") << QStringLiteral("https://server.zent.test:65536/x") << -CURLE_URL_MALFORMAT;
    QTest::newRow("a file") << QStringLiteral("file:///etc/hostname") << -CURLE_URL_MALFORMAT;
    QTest::newRow("a file of the host") << QStringLiteral("file://localhost/etc/hostname")
                                        << -CURLE_UNSUPPORTED_PROTOCOL;
    QTest::newRow("another protocol") << QStringLiteral("ftp://server.zent.test:80/x") << -CURLE_UNSUPPORTED_PROTOCOL;
}

void TestHttpClient::badUrlsFail()
{
    QFETCH(QString, url);
    QFETCH(int, result);
    Client client;
    QCOMPARE(client.get(url), result);
    QCOMPARE(client.reply, QString());
}

void TestHttpClient::logsOneLineWithoutSecrets()
{
    m_platform.patchState({{"tls", QJsonObject{{"certificate", "expired"}}}});
    const LogCapture log;
    Client client;
    client.post(QStringLiteral("https://someone:secret-1@server.zent.test/t?username=secret-2"),
                QStringLiteral("{\"password\":\"secret-3\"}"));
    client.post(QStringLiteral("https://:443/t?username=secret-4"), QStringLiteral("secret-5"));
    QCOMPARE(log.lines().size(), 2);
    const QString line = log.lines().first();
    QVERIFY2(line.contains(QStringLiteral("POST \"https://server.zent.test/t\"")), qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("certificate has expired")), qPrintable(line));
    QVERIFY2(!log.contains(QStringLiteral("secret")), qPrintable(log.lines().join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_httpclient.moc"
