#include "fixtures.h"
#include "logcapture.h"
#include "platformcontrol.h"
#include "testfiles.h"

#include <QtTest>

#include <curl/curl.h>

class TestHttpClient : public QObject
{
    Q_OBJECT

    PlatformControl m_platform;

    void fault(const QString& path, const QJsonObject& action) { m_platform.addFault({{"path", path}}, action); }
    static QJsonObject headers(const QJsonObject& request) { return request.value("headers").toObject(); }

private slots:
    void init()
    {
        m_platform.clearFaults();
        m_platform.patchState({{"tls", QJsonObject{{"certificate", "server"}}}, {"listening", true}});
        m_platform.clearRecord();
    }

    void sendsWhatWasAsked_data()
    {
        QTest::addColumn<bool>("post");
        QTest::addColumn<QString>("body");
        const QString json = "{\"username\":\"张三\"}";
        QTest::newRow("GET with a body") << false << json;
        QTest::newRow("GET without a body") << false << QString();
        QTest::newRow("POST without a body") << true << QString();
        // curl would ask for permission to send a body this long.
        QTest::newRow("long POST") << true << json.repeated(60 * 1024);
    }
    void sendsWhatWasAsked()
    {
        QFETCH(bool, post);
        QFETCH(QString, body);
        fault("/t", {{"status", 200}, {"body", "ok"}});
        Client client;
        client.api.setReplyTimer(20);
        // Port 0 stands for the default port.
        const QString url = "https://server.zent.test:0/t?username=张 三&keyword=a%2Bb%26c+d";
        QCOMPARE(post ? client.post(url, body) : client.get(url, body), 200);
        QCOMPARE(client.reply, "ok");
        const QJsonObject request = m_platform.record("http").value(0);
        QCOMPARE(request.value("method").toString(), post ? "POST" : "GET");
        QCOMPARE(request.value("body").toString(), body);
        QCOMPARE(request.value("raw_query").toString(), "username=%E5%BC%A0%20%E4%B8%89&keyword=a%2Bb%26c+d");
        QCOMPARE(headers(request).value("host").toString(), "server.zent.test");
        QCOMPARE(headers(request).value("content-type").toString("none"), body.isEmpty() ? "none" : "application/json");
        QVERIFY(!headers(request).contains("expect"));
        QVERIFY(!headers(request).contains("x-lumo-version"));
    }

    void handsOverStatusAndBody_data()
    {
        QTest::addColumn<QJsonObject>("action");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::newRow("server error") << QJsonObject{{"status", 500}, {"body", "故障"}} << 500 << "故障";
        QTest::newRow("empty reply") << QJsonObject{{"status", 200}, {"body", ""}} << 200 << QString();
        const QJsonObject elsewhere{{"Location", kStatusUrl}};
        QTest::newRow("redirect") << QJsonObject{{"status", 302}, {"body", "moved"}, {"headers", elsewhere}} << 302
                                  << "moved";
        QTest::newRow("invalid UTF-8") << QJsonObject{{"status", 200}, {"body_base64", "Yf/+wChi"}} << 200
                                       << QStringLiteral("a\uFFFD\uFFFD\uFFFD(b");
    }
    void handsOverStatusAndBody()
    {
        QFETCH(QJsonObject, action);
        QFETCH(QString, reply);
        fault("/t", action);
        const LogCapture log;
        Client client;
        QTEST(client.get(kServer + "/t"), "status");
        QCOMPARE(client.reply, reply);
        QCOMPARE(m_platform.record("http").size(), 1);
        QCOMPARE(log.lines(), QStringList());
    }

    void keepsTheConnection()
    {
        Client client;
        QCOMPARE(client.get(kStatusUrl), 200);
        QCOMPARE(client.post(kServer + "/uim/v3/client/join", "{}"), 200);
        const QList<QJsonObject> requests = m_platform.record("http");
        QCOMPARE(requests.at(1).value("connection"), requests.at(0).value("connection"));
        m_platform.patchState({{"listening", false}});
        QCOMPARE(client.get(kStatusUrl), -CURLE_COULDNT_CONNECT);
        QCOMPARE(client.reply, QString());
        m_platform.patchState({{"listening", true}});
        QCOMPARE(client.get(kStatusUrl), 200);
        // Writing on after the other side has gone raises SIGPIPE, which would end this process.
        const RawServer server([](QTcpSocket& socket) { socket.abort(); });
        QVERIFY(client.post(server.url("http"), QString(8 * 1024 * 1024, 'x')) < 0);
    }

    void ignoresTheEnvironment()
    {
        const QList<const char*> names{"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"};
        for (const char* name : names)
            qputenv(name, "http://127.0.0.1:9");
        const QString netrc = qEnvironmentVariable("HOME") + "/.netrc";
        testfiles::write(netrc, "machine server.zent.test login someone password secret\n");
        Client client;
        const int secure = client.get(kStatusUrl);
        const int plain = client.get("http://server.zent.test:0/none");
        for (const char* name : names)
            qunsetenv(name);
        testfiles::remove(netrc);
        QCOMPARE(secure, 200);
        QCOMPARE(plain, 404);
        for (const QJsonObject& request : m_platform.record("http"))
            QVERIFY(!headers(request).contains("authorization"));
    }

    void endsInTime()
    {
        fault("/t", {{"hang", true}});
        const RawServer mute([](QTcpSocket& socket) { socket.waitForDisconnected(10000); });
        const std::tuple<QString, int, int> cases[] = {
            {kServer + "/t", 2, 1950},   // no reply
            {kServer + "/t", 0, 950},    // nothing is not for ever
            {mute.url("https"), 5, 1450} // no handshake
        };
        for (const auto& [url, seconds, least] : cases) {
            Client client;
            client.api.setReplyTimer(seconds);
            QCOMPARE(client.get(url), -CURLE_OPERATION_TIMEDOUT);
            QVERIFY2(client.elapsedMs >= least && client.elapsedMs <= least + 400,
                     qPrintable(QString("%1: %2 ms").arg(url).arg(client.elapsedMs)));
        }
    }

    void readsTheReply_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("result");
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        QTest::newRow("chunks with a trailer")
            << ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nX-Sum: 1\r\n\r\n"
            << 200;
        QTest::newRow("interim reply") << "HTTP/1.1 103 Early Hints\r\nLink: x\r\n\r\n" + ok + "\r\nok" << 200;
        QTest::newRow("bare line feeds") << QByteArray("HTTP/1.0 200 OK\n\nok") << 200;
        QTest::newRow("no reply") << QByteArray() << -CURLE_GOT_NOTHING;
        QTest::newRow("half a head") << ok << -CURLE_PARTIAL_FILE;
        QTest::newRow("half a body") << ok + "Content-Length: 3\r\n\r\nok" << -CURLE_PARTIAL_FILE;
        constexpr int limit = 16 * 1024 * 1024;
        QTest::newRow("longest") << ok + "\r\n" + QByteArray(limit, 'x') << 200;
        QTest::newRow("too long, unannounced") << ok + "\r\n" + QByteArray(limit + 1, 'x') << -CURLE_FILESIZE_EXCEEDED;
        QTest::newRow("too long, announced") << ok + "Content-Length: " + QByteArray::number(limit + 1) + "\r\n\r\n"
                                             << -CURLE_FILESIZE_EXCEEDED;
    }
    void readsTheReply()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, result);
        const RawServer server([answer](QTcpSocket& socket) {
            socket.waitForReadyRead(5000);
            socket.write(answer);
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
            }
        });
        Client client;
        client.api.setReplyTimer(20);
        QCOMPARE(client.get(server.url("http")), result);
        QCOMPARE(client.reply.isEmpty(), result < 0);
        QVERIFY(result < 0 || client.reply.startsWith('x') || client.reply == "ok");
    }

    void failuresTellWhy()
    {
        fault("/head", {{"drop", "mid"}, {"status", 200}, {"body", ""}});
        fault("/body", {{"drop", "mid"}, {"status", 200}, {"body", "{\"code\": 0}"}});
        const QList<QPair<QString, int>> cases{
            {kServer + "/head", CURLE_PARTIAL_FILE},
            {kServer + "/body", CURLE_PARTIAL_FILE},
            {"", CURLE_URL_MALFORMAT},
            {"https://:443/x", CURLE_URL_MALFORMAT},
            {"server.zent.test/x", CURLE_URL_MALFORMAT},
            {"https://server.zent.test:65536/x", CURLE_URL_MALFORMAT},
            {"file:///etc/hostname", CURLE_URL_MALFORMAT},
            {"file://localhost/etc/hostname", CURLE_UNSUPPORTED_PROTOCOL},
            {"ftp://server.zent.test:80/x", CURLE_UNSUPPORTED_PROTOCOL},
        };
        for (const auto& [url, error] : cases) {
            Client client;
            QCOMPARE(qMakePair(url, client.get(url)), qMakePair(url, -error));
            QCOMPARE(client.reply, QString());
        }
    }

    void logsOneLineWithoutSecrets()
    {
        m_platform.patchState({{"tls", QJsonObject{{"certificate", "expired"}}}});
        const LogCapture log;
        Client client;
        client.post("https://someone:secret-1@server.zent.test/t?username=secret-2", "{\"password\":\"secret-3\"}");
        client.post("https://:443/t?username=secret-4", "secret-5");
        QCOMPARE(log.lines().size(), 2);
        QVERIFY(log.contains(
            "POST \"https://server.zent.test/t\" failed: SSL certificate problem: certificate has expired"));
        QVERIFY2(!log.contains("secret"), qPrintable(log.lines().join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_httpclient.moc"
