#include <filesystem>
#include <functional>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/hostcam/descriptor.h"
#include "platform/hostcam/gstreamer_reader.h"
#include "platform/hostcam/live_source.h"
#include "tests/unit/platform/camera_test_base.h"
#include "tests/unit/platform/hostcam/rtsp_server.h"

namespace {

using hostcam::LiveTiming;
using hostcam::PictureReader;
using hostcam::SourceError;
using hostcam::VideoSource;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using testing_support::Buffer;
using testing_support::RtspServer;
using testing_support::Stream;

/// A port that takes connections and never says anything.
class SilentServer {
  public:
    SilentServer() : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        m_address.sin_family = AF_INET;
        m_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(m_address);
        auto* const address = reinterpret_cast<sockaddr*>(&m_address);
        if (bind(m_socket.get(), address, size) != 0 || listen(m_socket.get(), 5) != 0 ||
            getsockname(m_socket.get(), address, &size) != 0) {
            throw std::runtime_error("no port for a silent server");
        }
    }

    [[nodiscard]] std::string uri() const {
        return "rtsp://127.0.0.1:" + std::to_string(ntohs(m_address.sin_port)) + "/live";
    }

  private:
    hostcam::Descriptor m_socket;
    sockaddr_in m_address{};
};

/// Waits for a condition, and fails the test when it does not come.
void eventually(const char* what, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + seconds(60);
    while (!condition()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "it never came: " << what;
        std::this_thread::sleep_for(milliseconds(5));
    }
}

class LiveSourceTest : public testing_support::CameraTest {
  protected:
    static constexpr LiveTiming kQuick{milliseconds(20'000), milliseconds(20'000), milliseconds(10),
                                       milliseconds(100), milliseconds(20'000)};

    static SourceError errorOf(const std::string& uri, const LiveTiming& timing = kQuick) {
        try {
            static_cast<void>(hostcam::openLiveSource(uri, timing));
            return {SourceError::Kind::NoData, "it was opened"};
        } catch (const SourceError& problem) {
            return problem;
        }
    }

    /// The grey of the newest picture; -1 when there is none now.
    int greyOf(VideoSource& source) {
        try {
            return source.imageAt({0, 0, milliseconds(0)})->picture({64, 48})->data()[64 * 24 + 32];
        } catch (const SourceError& problem) {
            m_trouble = problem.what();
            EXPECT_EQ(problem.kind(), SourceError::Kind::Interrupted);
            return -1;
        }
    }

    /// A stream on the server, in real time.
    Stream startLiveStream(const RtspServer& server) {
        useCamera("source=" + server.uri() + "\nresolutions=64x48\nframerate=100\n");
        hostcam::setManualPace(false);
        return startedStream(settings(64, 48));
    }

    std::string m_trouble;
};

TEST_F(LiveSourceTest, ShowsThePicturesOfARealServer) {
    const RtspServer server;
    const auto source = hostcam::openLiveSource(server.uri(), kQuick);
    EXPECT_NEAR(greyOf(*source), 235, 2);
}

TEST_F(LiveSourceTest, NewPicturesComeByThemselves) {
    const RtspServer server;
    const auto source = hostcam::openLiveSource(server.uri(), kQuick);
    const auto first = source->imageAt({0, 0, milliseconds(0)});
    eventually("another picture", [&] {
        return source->imageAt({1, 0, milliseconds(0)}) != first;
    });
}

TEST_F(LiveSourceTest, AStreamDeliversThePicturesOfARealServer) {
    const RtspServer server;
    const Stream stream = startLiveStream(server);
    for (int frame = 0; frame < 5; ++frame) {
        const Buffer buffer = take(stream);
        ASSERT_NE(buffer, nullptr) << error.text();
        EXPECT_NEAR(bytesOf(buffer)[64 * 24 + 32], 235, 2);
    }
}

TEST_F(LiveSourceTest, AServerThatGoesAwayAndComesBackIsFoundAgainAndLoggedOnce) {
    RtspServer server;
    const auto source = hostcam::openLiveSource(server.uri(), kQuick);
    EXPECT_TRUE(camera.takeWarnings().empty());
    server.stop();
    eventually("the loss", [&] { return greyOf(*source) == -1; });
    EXPECT_THAT(m_trouble, HasSubstr(server.uri()));
    EXPECT_FALSE(source->awaitPictures(milliseconds(1)));
    // A refused connection is another reason than the first; after that, nothing is new.
    eventually("the connection is refused", [&] {
        static_cast<void>(greyOf(*source));
        return m_trouble.find("onnect") != std::string::npos;
    });
    static_cast<void>(camera.takeWarnings());
    std::this_thread::sleep_for(milliseconds(50)); // time for more attempts; none is to be logged
    EXPECT_TRUE(camera.takeWarnings().empty());
    server.start(RtspServer::kBlack);
    eventually("pictures again", [&] { return source->awaitPictures(milliseconds(10)); });
    EXPECT_NEAR(greyOf(*source), 16, 2);
    EXPECT_THAT(camera.takeWarnings(), Contains(HasSubstr("pictures come again")));
}

TEST_F(LiveSourceTest, MeanwhileAStreamFailsWithTheReasonAndGoesOnAfterwards) {
    RtspServer server;
    const Stream stream = startLiveStream(server);
    ASSERT_NE(take(stream), nullptr) << error.text();
    server.stop();
    eventually("an error", [&] { return take(stream) == nullptr; });
    EXPECT_EQ(error.code(), VDO_ERROR_INTERFACE_DOWN);
    EXPECT_THAT(error.text(), HasSubstr(server.uri()));
    EXPECT_TRUE(hostcam::buffersInFlight().empty());
    server.start();
    eventually("a frame", [&] { return take(stream) != nullptr; });
}

TEST_F(LiveSourceTest, AStopEndsTheWaitForALostServer) {
    RtspServer server;
    const Stream stream = startLiveStream(server);
    ASSERT_NE(take(stream), nullptr) << error.text();
    server.stop();
    eventually("an error", [&] { return take(stream) == nullptr; });
    std::thread stopper([&stream] { vdo_stream_stop(stream.get()); });
    EXPECT_EQ(take(stream), nullptr);
    stopper.join();
}

TEST_F(LiveSourceTest, AServerThatFallsSilentIsLookedForAgain) {
    const RtspServer slow("videotestsrc is-live=true ! identity sleep-time=1000000");
    LiveTiming timing = kQuick;
    timing.nextPicture = milliseconds(200);
    const auto source = hostcam::openLiveSource(slow.uri(), timing);
    eventually("the loss", [&] { return greyOf(*source) == -1; });
    EXPECT_THAT(m_trouble, HasSubstr(slow.uri() + ": no picture for 0.2 seconds"));
}

TEST_F(LiveSourceTest, AStreamThatEndsIsLookedForAgain) {
    const RtspServer server("videotestsrc is-live=true num-buffers=10 pattern=white");
    const auto source = hostcam::openLiveSource(server.uri(), kQuick);
    eventually("the end", [&] { return greyOf(*source) == -1; });
    EXPECT_THAT(m_trouble, HasSubstr(server.uri() + ": "));
}

TEST_F(LiveSourceTest, AServerThatIsNotThereIsRefusedByName) {
    std::string uri;
    {
        const RtspServer server;
        uri = server.uri();
    }
    const SourceError refusal = errorOf(uri);
    EXPECT_THAT(refusal.what(), HasSubstr(uri + ": "));
    EXPECT_FALSE(refusal.passing()) << refusal.what();
}

TEST_F(LiveSourceTest, AStreamThatTheServerHasNotIsNotFound) {
    const RtspServer server;
    const SourceError refusal = errorOf(server.uri("other"));
    EXPECT_EQ(refusal.kind(), SourceError::Kind::NotFound) << refusal.what();
    EXPECT_THAT(refusal.what(), HasSubstr(server.uri("other") + ": "));
}

TEST_F(LiveSourceTest, AServerThatNeverAnswersIsGivenUp) {
    const SilentServer server;
    LiveTiming timing = kQuick;
    timing.firstPicture = milliseconds(300);
    EXPECT_THAT(errorOf(server.uri(), timing).what(), HasSubstr("no picture for 0.3 seconds"));
}

TEST_F(LiveSourceTest, AServerThatThinksDoesNotHoldUpWhoeverOpensIt) {
    const SilentServer server;
    LiveTiming timing = kQuick;
    timing.opening = milliseconds(20);
    const auto source = hostcam::openLiveSource(server.uri(), timing);
    EXPECT_FALSE(source->awaitPictures(milliseconds(1)));
    try {
        static_cast<void>(source->imageAt({0, 0, milliseconds(0)}));
        ADD_FAILURE() << "a picture from a server that sends none";
    } catch (const SourceError& problem) {
        EXPECT_EQ(problem.kind(), SourceError::Kind::NoData);
        EXPECT_EQ(problem.what(), server.uri() + ": no picture yet");
    }
}

TEST_F(LiveSourceTest, AReaderMayGoWhileItWaitsForAServerThatNeverAnswers) {
    const SilentServer server;
    for (int round = 0; round < 5; ++round) {
        PictureReader reader(server.uri(), server.uri(), PictureReader::Mode::Live);
        hostcam::DecodedPicture picture;
        EXPECT_EQ(reader.read(milliseconds(30), picture), PictureReader::Step::Nothing);
    }
}

TEST_F(LiveSourceTest, AUserAndPasswordAreNeverShown) {
    const RtspServer server;
    const SourceError refusal = errorOf(server.uri("other", "somebody:secret@"));
    EXPECT_THAT(refusal.what(), Not(HasSubstr("secret")));
    EXPECT_THAT(refusal.what(), HasSubstr(server.uri("other")));
}

TEST_F(LiveSourceTest, CredentialsAreCutOutOfUris) {
    EXPECT_EQ(hostcam::withoutCredentials("rtsp://u:p@host/path"), "rtsp://host/path");
    EXPECT_EQ(hostcam::withoutCredentials("rtsp://u:p%40@host"), "rtsp://host");
    EXPECT_EQ(hostcam::withoutCredentials("rtsp://u:p@p@host/path"), "rtsp://host/path");
    EXPECT_EQ(hostcam::withoutCredentials("rtsp://host/user@place"), "rtsp://host/user@place");
    EXPECT_EQ(hostcam::withoutCredentials("rtsp://host:554/path"), "rtsp://host:554/path");
    EXPECT_EQ(hostcam::withoutCredentials("rtsp://u@host/path"), "rtsp://host/path");
    EXPECT_EQ(hostcam::withoutCredentials("a path"), "a path");
    EXPECT_EQ(hostcam::withoutCredentials("me@home"), "me@home");
    EXPECT_EQ(hostcam::withoutCredentials("v4l2:///dev/v4l/by-id/a:b@c"),
              "v4l2:///dev/v4l/by-id/a:b@c");
}

TEST_F(LiveSourceTest, APasswordWithAnyCharacterIsCutOut) {
    for (const char* password : {"pa/ss", "/", "p?q#r", "p@/ss", "1/2", "a:b/c@d"}) {
        const std::string uri = "rtsp://user:" + std::string(password) + "@host/path";
        EXPECT_EQ(hostcam::withoutCredentials(uri), "rtsp://host/path") << password;
    }
    const SourceError refusal = errorOf("rtsp://user:sec/ret@127.0.0.1:1/path");
    EXPECT_THAT(refusal.what(), Not(HasSubstr("sec")));
    EXPECT_THAT(refusal.what(), Not(HasSubstr("ret@")));
    // What looks like a port may be a password's beginning.
    EXPECT_EQ(hostcam::withoutCredentials("rtsp://user:554/x@host"), "rtsp://host");
}

TEST_F(LiveSourceTest, AVideoDeviceThatIsNotThereIsRefusedByName) {
    const SourceError refusal = errorOf("v4l2:///dev/video99");
    EXPECT_THAT(refusal.what(), HasSubstr("v4l2:///dev/video99: "));
    EXPECT_FALSE(refusal.passing());
}

/// The threads of this process, but for the one that GLib keeps for its pools and those of
/// sanitizers.
std::size_t threadCount() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string name = testing_support::readFile(entry.path() / "comm");
        count += name == "pool-spawner\n" ? 0U : 1U;
    }
    return count;
}

TEST_F(LiveSourceTest, NoThreadIsLeftWhenTheLastStreamIsGone) {
    const std::size_t before = threadCount();
    {
        const RtspServer server;
        {
            const Stream stream = startLiveStream(server);
            ASSERT_NE(take(stream), nullptr) << error.text();
            EXPECT_GT(threadCount(), before);
        }
    }
    g_thread_pool_stop_unused_threads(); // the server's
    eventually("the last thread's end", [before] { return threadCount() <= before; });
}

} // namespace
