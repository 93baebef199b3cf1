// SPDX-License-Identifier: Apache-2.0
#include "fixture.h"
#include "httpclientapi.h"
#include "platformcontrol.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

namespace
{

const QString kCa = "/etc/zent/clientapi_ca.crt";
const QString kCert = "/etc/zent/QEL_Zent.pem";
const QString kKey = "/etc/zent/.QEL_Zent.key";
const QString kTls = "/run/room/tls/";
const QString kUnknownCa = kTls + "unknown_ca.crt";
const QString kServer = "https://server.zent.test:443";
const QString kStatusUrl = kServer + "/uim/v3/client/status";
const QString kJoinUrl = kServer + "/uim/v3/client/join";
constexpr int kTimedOut = -QNetworkReply::TimeoutError;
constexpr int kDistrusted = -QNetworkReply::SslHandshakeFailedError;
/// More than a request that is not sent takes, less than any time-out.
constexpr int kAtOnceMs = 300;

/// A client with the terminal's own certificates, its last reply and how long that took.
struct Client {
    explicit Client(const QString& ca = kCa, int replySeconds = 2)
    {
        if (replySeconds > 0)
            api.setReplyTimer(replySeconds);
        api.setSSLConfig(ca, kCert, kKey);
    }
    int get(const QString& url, const QString& body = {})
    {
        return timed([&] { return api.getRequest(reply, url, body, true); });
    }
    int post(const QString& url, const QString& body)
    {
        return timed([&] { return api.postRequest(reply, url, body, true); });
    }
    int poll(const QString& url)
    {
        return timed([&] { return api.pollRequest(reply, url, {}); });
    }
    /// Whether a poll was not sent, with the result of a time-out and one log line that says so.
    bool isHeldBack(const QString& url = kStatusUrl)
    {
        const LogCapture log;
        return poll(url) == kTimedOut && elapsedMs < kAtOnceMs && log.lines().size() == 1 && log.contains("not sent");
    }
    bool timesOut(const QString& url) { return poll(url) == kTimedOut && elapsedMs > kAtOnceMs; }

    HttpClientApi api{nullptr, false};
    QString reply;
    qint64 elapsedMs = 0;

private:
    template <typename Request>
    int timed(Request request)
    {
        reply = "from before";
        QElapsedTimer timer;
        timer.start();
        const int result = request();
        elapsedMs = timer.elapsed();
        return result;
    }
};

void openssl(const QString& arguments)
{
    QProcess program;
    program.start("openssl", arguments.split(' '));
    if (!program.waitForFinished() || program.exitCode() != 0)
        qFatal("openssl %s: %s", qPrintable(arguments), program.readAllStandardError().constData());
}

/// How many threads of this name the process has.
int threadsNamed(const QByteArray& name)
{
    int count = 0;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += testfiles::read("/proc/self/task/" + task + "/comm").trimmed() == name ? 1 : 0;
    return count;
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

    PlatformControl m_platform;
    QTemporaryDir m_files;

    void use(const QString& certificate, const QString& newest = {})
    {
        m_platform.patchState({{"tls", QJsonObject{{"certificate", certificate}, {"newest", newest}}}});
    }
    void setBlackHole(bool on) { m_platform.patchState({{"black_hole", on}}); }
    QJsonObject lastRequest()
    {
        const QList<QJsonObject> requests = m_platform.record("http");
        return requests.isEmpty() ? QJsonObject() : requests.last();
    }
    QString file(const QString& name) const { return m_files.filePath(name); }
    /// Issues a client's certificate with a key of its own, both as NAME.crt and NAME.key.
    void issue(const QString& name, const QString& authority, const QString& section, const QString& key) const
    {
        openssl(QString("req -x509 -newkey %1 -nodes -config %2openssl.cnf -extensions %3 -subj /CN=%4 -days 3 "
                        "-CA %5.crt -CAkey %5.key -keyout %6.key -out %6.crt")
                    .arg(key, kTls, section, name, authority, file(name)));
    }

private slots:
    void initTestCase()
    {
        // Debian's own configuration refuses old versions of TLS, whatever a client does.
        testfiles::write(file("openssl.cnf"), "openssl_conf = all\n[all]\nssl_conf = ssl\n[ssl]\nsystem_default = any\n"
                                              "[any]\nMinProtocol = TLSv1\nCipherString = ALL:@SECLEVEL=0\n");
        qputenv("OPENSSL_CONF", file("openssl.cnf").toLocal8Bit());
        issue("rsa", kTls + "ca", "client", "rsa:2048");
        issue("between", kTls + "ca", "authority", "rsa:2048");
        issue("leaf", file("between"), "client", "rsa:2048");
        testfiles::write(file("chain"), testfiles::read(file("leaf.crt")) + testfiles::read(file("between.crt")));
        testfiles::write(file("both"), testfiles::read(kCert) + testfiles::read(kKey));
        testfiles::write(file("garbage"), "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
        openssl(QString("pkey -in %1 -aes256 -passout pass:x -out %2").arg(kKey, file("encrypted")));
        testfiles::write(file("unreadable"), testfiles::read(kKey));
        QVERIFY(QFile::setPermissions(file("unreadable"), {}));
    }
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
        // Port 0 stands for the default port.
        const QString body = QString("{\"username\":\"张三\"}").repeated(60 * 1024);
        client.post("https://server.zent.test:0/t?username=张 三&keyword=a%2Bb%26c+d", body);
        const QJsonObject post = lastRequest();
        QCOMPARE(post.value("body").toString(), body);
        QCOMPARE(post.value("raw_query").toString(), "username=%E5%BC%A0%20%E4%B8%89&keyword=a%2Bb%26c+d");
        QCOMPARE(client.get(kStatusUrl, "{}"), 200);
        const QJsonObject get = lastRequest();
        QCOMPARE(get.value("method").toString() + get.value("body").toString(), "GET{}");
        // The connection is kept.
        QCOMPARE(get.value("connection"), post.value("connection"));
        for (const QJsonObject& request : {post, get})
            QCOMPARE(request.value("headers").toObject().value("content-type").toString(), "application/json");
        client.post(kServer + "/t?a=b", "");
        QCOMPARE(lastRequest().value("method").toString(), "POST");
        const QJsonObject headers = lastRequest().value("headers").toObject();
        QCOMPARE(headers.value("accept-encoding").toString(), "identity");
        for (const char* name : {"content-type", "expect", "x-lumo-version", "cookie"})
            QVERIFY2(!headers.contains(name), name);
    }

    void ignoresTheEnvironment()
    {
        const QList<const char*> names{"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"};
        for (const char* name : names)
            qputenv(name, "http://127.0.0.1:9");
        Client client;
        const int secure = client.get(kStatusUrl);
        const int plain = client.get("http://server.zent.test:0/none");
        for (const char* name : names)
            qunsetenv(name);
        QCOMPARE(secure, 200);
        QCOMPARE(plain, 404);
    }

    void keepsNothingOfAReply()
    {
        const QJsonObject headers{{"Set-Cookie", "a=b; Path=/"}, {"Cache-Control", "public, max-age=600"}};
        m_platform.addFault({{"path", "/t"}}, {{"body", "{}"}, {"headers", headers}});
        Client client;
        QCOMPARE(client.get(kServer + "/t"), 200);
        QCOMPARE(client.get(kServer + "/t"), 200);
        QCOMPARE(m_platform.record("http").size(), 2);
        QVERIFY(!lastRequest().value("headers").toObject().contains("cookie"));
    }

    void requestsEnd_data() { fixture::addRows("replyends.json"); }
    void requestsEnd()
    {
        QFETCH(QJsonObject, row);
        const LogCapture log;
        const QJsonObject action = row["action"].toObject();
        m_platform.addFault({{"path", "/t"}}, action);
        Client client(kCa, 20);
        QCOMPARE(client.get(row["url"].toString()), row["result"].toInt());
        QCOMPARE(client.reply, row["reply"].toString(QString(row["reply_bytes"].toInt(), 'x')));
        QVERIFY(m_platform.record("http").isEmpty() == action.isEmpty());
        QCOMPARE(client.get(kStatusUrl), 200);
        fixture::compareLog(log, row["log"]);
    }

    void logsOneLineWithoutSecrets()
    {
        use("expired");
        const LogCapture log;
        Client client;
        client.post("https://someone:secret-1@server.zent.test/t?username=secret-2", "{\"password\":\"secret-3\"}");
        client.post("https://:443/t?username=secret-4", "secret-5");
        QCOMPARE(log.lines().size(), 2);
        QVERIFY2(log.contains(
                     "POST \"https://server.zent.test/t\" failed: SSL handshake failed: The certificate has expired"),
                 qPrintable(log.lines().join('\n')));
        QVERIFY2(!log.contains("secret"), qPrintable(log.lines().join('\n')));
    }

    void onlyTheAuthoritysServerIsTrusted()
    {
        const QString ca = file("ca.crt");
        const std::tuple<const char*, const char*, QString, int> cases[] = {
            {"wrong_host", "", kCa, kDistrusted},    {"expired", "", kCa, kDistrusted},
            {"server", "", kUnknownCa, kDistrusted}, {"server", "", "", kDistrusted},
            {"server", "TLSv1_1", kCa, kDistrusted}, {"server", "TLSv1_2", kCa, 200},
            {"server", "", ca, kDistrusted},
        };
        // The configuration of the same client changes.
        Client client;
        for (const auto& [server, newest, authority, result] : cases) {
            use("server");
            client.api.setSSLConfig(kCa, kCert, kKey);
            QCOMPARE(client.get(kStatusUrl), 200);
            use(server, newest);
            client.api.setSSLConfig(authority, kCert, kKey);
            m_platform.clearRecord();
            QCOMPARE(client.get(kStatusUrl), result);
            QCOMPARE(m_platform.record("http").size(), result == 200 ? 1 : 0);
        }
        // So does the file, which is missing so far.
        testfiles::write(ca, testfiles::read(kCa));
        QCOMPARE(client.get(kStatusUrl), 200);
        testfiles::write(ca, testfiles::read(kUnknownCa));
        QCOMPARE(client.get(kStatusUrl), kDistrusted);
    }

    void presentsTheTerminalsCertificate_data() { fixture::addRows("certificates.json"); }
    void presentsTheTerminalsCertificate()
    {
        QFETCH(QJsonObject, row);
        const auto path = [&](const char* which) {
            const QString name = row[which].toString();
            return name.isEmpty() ? name : QDir(m_files.path()).filePath(name);
        };
        Client client;
        client.api.setSSLConfig(kCa, path("certificate"), path("key"));
        QCOMPARE(client.get(kStatusUrl), row["result"].toInt());
        QCOMPARE(lastRequest().value("client_certificate").toString(), row["presented"].toString());
        QVERIFY(client.elapsedMs < 2000 && m_platform.record("tls").isEmpty());
    }

    void aPostIsSentOnce()
    {
        Client client(kCa, 20);
        for (const bool kept : {false, true}) {
            for (const char* body : {"{\"password\":\"x\"}", ""}) {
                if (kept)
                    QCOMPARE(client.get(kStatusUrl), 200);
                m_platform.clearRecord();
                // The server reads the whole of it before it closes.
                m_platform.addFault({{"path", "*/join"}}, {{"drop", "before"}});
                const LogCapture log;
                QVERIFY(client.post(kJoinUrl, body) < 0);
                QCOMPARE(log.lines().size(), 1);
                QCOMPARE(m_platform.record("http").size(), 1);
                QCOMPARE(lastRequest().value("body").toString(), body);
            }
        }
    }

    void theThreadEndsWhenNothingIsAsked()
    {
        QElapsedTimer timer;
        {
            Client client(kCa, 0);
            QCOMPARE(client.get(kStatusUrl), 200);
            QCOMPARE(threadsNamed("http"), 1);
            QTRY_COMPARE_WITH_TIMEOUT(threadsNamed("http"), 0, 15000);
            QCOMPARE(client.get(kStatusUrl), 200);
            m_platform.addFault({{"path", "*/status"}}, {{"hang", true}});
            QVERIFY(client.timesOut(kStatusUrl));
            QVERIFY2(client.elapsedMs < 2000 + kAtOnceMs, qPrintable(QString::number(client.elapsedMs)));
            QVERIFY(client.isHeldBack());
            // Any answer ends that.
            QCOMPARE(client.post(kJoinUrl, "{}"), 200);
            m_platform.clearFaults();
            QCOMPARE(client.poll(kStatusUrl), 200);
            m_platform.addFault({{"path", "*/join"}}, {{"hang", true}});
            QCOMPARE(client.post(kJoinUrl, "{}"), kTimedOut);
            timer.start();
        }
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        // The kernel lists a thread for a moment longer than it runs.
        QTRY_COMPARE(threadsNamed("http"), 0);
    }

    void unreachableHostIsTriedInTheBackground()
    {
        setBlackHole(true);
        Client client;
        QVERIFY(client.timesOut(kStatusUrl));
        QVERIFY2(client.elapsedMs < 1500 + kAtOnceMs, qPrintable(QString::number(client.elapsedMs)));
        QVERIFY(client.isHeldBack());
        // Another port of the same host stands for itself.
        QVERIFY(client.timesOut("http://server.zent.test/none"));
        // What is no poll is sent all the same.
        QVERIFY(client.post(kJoinUrl, "{}") == kTimedOut && client.elapsedMs > kAtOnceMs);
        QVERIFY(client.get(kStatusUrl) == kTimedOut && client.elapsedMs > kAtOnceMs);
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
        QCOMPARE(client.poll(kStatusUrl), 200);
        // A connection that is open already falls silent instead.
        setBlackHole(true);
        QVERIFY(client.timesOut(kStatusUrl));
        QVERIFY(client.isHeldBack());
    }

    void slowHostsAreHeldBack()
    {
        m_platform.addFault({{"path", "/slow"}}, {{"delay_ms", 250}, {"status", 503}});
        Client client;
        const QString url = kServer + "/slow";
        QCOMPARE(client.poll(url), 503);
        QElapsedTimer sincePoll;
        sincePoll.start();
        const qint64 period = 10 * client.elapsedMs;
        QVERIFY(client.isHeldBack(url));
        QCOMPARE(client.get(url), 503);
        bool sent = false;
        QTRY_VERIFY_WITH_TIMEOUT(sent = sent || client.poll(url) == 503, 10000);
        QVERIFY2(sincePoll.elapsed() - client.elapsedMs > period - 100, qPrintable(QString::number(period)));
    }

    void anAddressIsNotLookedUp()
    {
        // One that /etc/hosts does not name.
        QUdpSocket nameServer;
        QVERIFY(nameServer.bind(QHostAddress("127.0.0.53"), 53));
        setBlackHole(true);
        Client client;
        QVERIFY(client.timesOut("https://127.0.0.2/"));
        const LogCapture log;
        setBlackHole(false);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("127.0.0.2:443 answers again"), 10000);
        QVERIFY(!nameServer.hasPendingDatagrams());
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
            QVERIFY2(client.timesOut(url), "the lookup was not answered by silence");
            QVERIFY(client.isHeldBack(url));
        }
        // Discarding the client does not wait for the lookup either.
        QVERIFY2(timer.elapsed() <= 2300, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_httpclient.moc"
