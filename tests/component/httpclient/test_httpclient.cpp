#include "httpclientapi.h"
#include "logcapture.h"
#include "platformcontrol.h"
#include "testfiles.h"
#include "testrows.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <curl/curl.h>

namespace
{

const QString kCa = "/etc/zent/clientapi_ca.crt";
const QString kCert = "/etc/zent/QEL_Zent.pem";
const QString kKey = "/etc/zent/.QEL_Zent.key";
const QString kUnknownCa = "/run/room/tls/unknown_ca.crt";
const QString kServer = "https://server.zent.test:443";
const QString kStatusUrl = kServer + "/uim/v3/client/status";
const QString kJoinUrl = kServer + "/uim/v3/client/join";
constexpr int kTimedOut = -CURLE_OPERATION_TIMEDOUT;
/// More than a request that is not sent takes, less than any time-out.
constexpr int kAtOnceMs = 300;

/// A client with the terminal's own certificates, its last reply and how long that took.
struct Client {
    explicit Client(const QString& ca = kCa, int replySeconds = 2)
    {
        api.setReplyTimer(replySeconds);
        api.setSSLConfig(ca, kCert, kKey);
    }
    int get(const QString& url) { return send(&HttpClientApi::getRequest, url, {}); }
    int post(const QString& url, const QString& body) { return send(&HttpClientApi::postRequest, url, body); }
    /// Whether a GET was not sent, with the result of the time-out before and one log line that says so.
    bool isHeldBack()
    {
        const LogCapture log;
        return get(kStatusUrl) == kTimedOut && elapsedMs < kAtOnceMs && log.lines().size() == 1 &&
               log.contains("not sent");
    }
    bool timesOut(const QString& url) { return get(url) == kTimedOut && elapsedMs > kAtOnceMs; }

    HttpClientApi api{nullptr, false};
    QString reply;
    qint64 elapsedMs = 0;

private:
    template <typename Request>
    int send(Request request, const QString& url, const QString& body)
    {
        reply = "from before";
        QElapsedTimer timer;
        timer.start();
        const int result = (api.*request)(reply, url, body, true);
        elapsedMs = timer.elapsed();
        return result;
    }
};

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

    PlatformControl m_platform;

    void use(const QString& certificate)
    {
        m_platform.patchState({{"tls", QJsonObject{{"certificate", certificate}}}});
    }
    void setBlackHole(bool on) { m_platform.patchState({{"black_hole", on}}); }

private slots:
    void init()
    {
        m_platform.clearFaults();
        setBlackHole(false);
        use("server");
        m_platform.clearRecord();
    }

    void sendsWhatWasAsked()
    {
        Client client(kCa, 20);
        // Port 0 stands for the default port. curl would ask for permission to send a body this long.
        const QString body = QString("{\"username\":\"张三\"}").repeated(60 * 1024);
        client.post("https://server.zent.test:0/t?username=张 三&keyword=a%2Bb%26c+d", body);
        QCOMPARE(client.get(kStatusUrl), 200);
        const QList<QJsonObject> requests = m_platform.record("http");
        QCOMPARE(requests.size(), 2);
        const QJsonObject headers = requests.first().value("headers").toObject();
        QCOMPARE(requests.first().value("body").toString(), body);
        QCOMPARE(requests.first().value("raw_query").toString(), "username=%E5%BC%A0%20%E4%B8%89&keyword=a%2Bb%26c+d");
        QCOMPARE(headers.value("content-type").toString(), "application/json");
        QVERIFY(!headers.contains("expect"));
        // The connection is kept.
        QCOMPARE(requests.first().value("connection"), requests.last().value("connection"));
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
            QVERIFY(!request.value("headers").toObject().contains("authorization"));
    }

    void requestsEnd_data()
    {
        addColumns<QString, QJsonObject, int, QString>("url", "action", "result", "reply");
        const QString url = kServer + "/t";
        const QJsonObject none;
        const QJsonObject elsewhere{{"Location", kStatusUrl}};
        addRow("redirect", url, QJsonObject{{"status", 302}, {"body", "moved"}, {"headers", elsewhere}}, 302, "moved");
        addRow("invalid UTF-8", url, QJsonObject{{"body_base64", "Yf/+wChi"}}, 200,
               QStringLiteral("a\uFFFD\uFFFD\uFFFD(b"));
        addRow("empty", "", none, -CURLE_URL_MALFORMAT, "");
        addRow("without a host", "https://:443/x", none, -CURLE_URL_MALFORMAT, "");
        addRow("file", "file://localhost/etc/hostname", none, -CURLE_UNSUPPORTED_PROTOCOL, "");
        addRow("FTP", "ftp://server.zent.test:80/x", none, -CURLE_UNSUPPORTED_PROTOCOL, "");
    }
    void requestsEnd()
    {
        QFETCH(QString, url);
        QFETCH(QJsonObject, action);
        m_platform.addFault({{"path", "/t"}}, action);
        Client client(kCa, 20);
        QTEST(client.get(url), "result");
        QTEST(client.reply, "reply");
        QCOMPARE(m_platform.record("http").size(), action.isEmpty() ? 0 : 1);
    }

    void logsOneLineWithoutSecrets()
    {
        use("expired");
        const LogCapture log;
        Client client;
        client.post("https://someone:secret-1@server.zent.test/t?username=secret-2", "{\"password\":\"secret-3\"}");
        client.post("https://:443/t?username=secret-4", "secret-5");
        QCOMPARE(log.lines().size(), 2);
        QVERIFY(log.contains(
            "POST \"https://server.zent.test/t\" failed: SSL certificate problem: certificate has expired"));
        QVERIFY2(!log.contains("secret"), qPrintable(log.lines().join('\n')));
    }

    void certificatesOfBothSidesCount()
    {
        const QTemporaryDir directory;
        const QString ca = directory.filePath("ca.crt");
        const std::tuple<const char*, QString, QString, QString, int> cases[] = {
            {"wrong_host", kCa, kCert, kKey, -CURLE_PEER_FAILED_VERIFICATION},
            {"server", kUnknownCa, kCert, kKey, -CURLE_PEER_FAILED_VERIFICATION},
            {"server", "", kCert, kKey, -CURLE_PEER_FAILED_VERIFICATION},
            {"server", kCa, "", "", 403},
            {"server", kCa, kCert, "/none", -CURLE_SSL_CERTPROBLEM},
            {"server", kCa, kCert, "/run/room/tls/other_client.key", -CURLE_SSL_CERTPROBLEM},
            {"server", ca, kCert, kKey, -CURLE_SSL_CACERT_BADFILE},
        };
        // The configuration of the same client changes.
        Client client;
        for (const auto& [server, authority, certificate, key, result] : cases) {
            use("server");
            client.api.setSSLConfig(kCa, kCert, kKey);
            QCOMPARE(client.get(kStatusUrl), 200);
            use(server);
            client.api.setSSLConfig(authority, certificate, key);
            QCOMPARE(client.get(kStatusUrl), result);
        }
        // So does the file.
        testfiles::write(ca, testfiles::read(kCa));
        QCOMPARE(client.get(kStatusUrl), 200);
        testfiles::write(ca, testfiles::read(kUnknownCa));
        QCOMPARE(client.get(kStatusUrl), -CURLE_PEER_FAILED_VERIFICATION);
    }

    void unreachableHostIsTriedInTheBackground()
    {
        setBlackHole(true);
        Client client;
        QVERIFY(client.timesOut(kStatusUrl));
        QVERIFY(client.isHeldBack());
        // Another port of the same host stands for itself.
        QVERIFY(client.timesOut("http://server.zent.test/none"));
        // What a person asks for is sent all the same.
        QVERIFY(client.post(kJoinUrl, "{}") == kTimedOut && client.elapsedMs > kAtOnceMs);
        QVERIFY(client.isHeldBack());
        const LogCapture log;
        setBlackHole(false);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("server.zent.test:443 answers again"), 10000);
        QVERIFY(m_platform.record("http").isEmpty());
        QCOMPARE(client.get(kStatusUrl), 200);
    }

    void answerOfAPostEndsTheOutage()
    {
        setBlackHole(true);
        Client client;
        QVERIFY(client.timesOut(kStatusUrl));
        setBlackHole(false);
        QCOMPARE(client.post(kJoinUrl, "{}"), 200);
        QCOMPARE(client.get(kStatusUrl), 200);
        // A connection that is open already falls silent instead.
        setBlackHole(true);
        QVERIFY(client.timesOut(kStatusUrl));
        const LogCapture log;
        QCOMPARE(client.get(kStatusUrl), kTimedOut);
        QVERIFY2(log.contains("gave no reply in time"), qPrintable(log.lines().join('\n')));
    }

    void replyTimeOutsHoldPollsBackEverLonger()
    {
        m_platform.addFault({{"path", "/slow"}}, {{"hang", true}});
        Client client(kCa, 1);
        QVERIFY(client.timesOut(kServer + "/slow"));
        for (const int period : {2000, 4000}) {
            QElapsedTimer sinceTimeOut;
            sinceTimeOut.start();
            while (!client.timesOut(kServer + "/slow"))
                QTest::qWait(50);
            QVERIFY(sinceTimeOut.elapsed() - client.elapsedMs > period - 100);
        }
    }

    void silentNameServerCountsAsConnectTimeOut()
    {
        // Without a socket the port would be unreachable, which ends a lookup at once.
        QUdpSocket nameServer;
        QVERIFY2(nameServer.bind(QHostAddress("127.0.0.53"), 53), qPrintable(nameServer.errorString()));
        const QString url = "https://silent.zent.test/";
        QElapsedTimer timer;
        timer.start();
        {
            Client client;
            const int result = client.get(url);
            QVERIFY2(result < 0 && client.elapsedMs >= 950, "the lookup was not answered by silence");
            QCOMPARE(client.get(url), result);
            QVERIFY(client.elapsedMs < kAtOnceMs);
        }
        // Discarding the client does not wait for the lookup either.
        QVERIFY2(timer.elapsed() <= 2300, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_httpclient.moc"
