// The video and sample channels: BER requests in, DER answers out, the GetFrame bound.
#include "manager_fixture.h"

namespace {

using dmsim::Answer;
using dmsim::readAnswer;

const std::string kStart =
    "<StartCapture biometricPosition=\"RightSlap\" allowManualCapture=\"true\"/>";

// A batch is taken as received once the manager's pending count has grown by 20. That works only
// while nothing is served, so the callers stop the queue first; with frames going out in between,
// the exact sum might never be seen.
class ChannelTest : public ManagerFixture {
 protected:
  // Sends i_batches batches of 20 GetFrame requests, each taken in before the next is sent.
  void sendGetFrames(int i_batches) {
    // Targets are relative to this first reading: starting from 0, the third batch waits for 60.
    const int l_before = m_manager->getPendingFrames();
    // A batch of 20 stays within one receive chunk.
    for (int l_batch = 1; l_batch <= i_batches; ++l_batch) {
      dmsim::Bytes l_chunk;
      for (int l_i = 0; l_i < 20; ++l_i) {
        dmsim::Bytes l_request = dmsim::berRequest(1, dmsim::newId());
        l_chunk.insert(l_chunk.end(), l_request.begin(), l_request.end());
      }
      m_video->send(l_chunk);
      // ASSERT_TRUE returns from this helper only, not from the calling test, which then goes on
      // with fewer requests queued.
      ASSERT_TRUE(
          eventually([&] { return m_manager->getPendingFrames() == l_before + 20 * l_batch; }));
    }
  }
};

TEST_F(ChannelTest, GetFrameIsAnsweredWithTheFrameRecord) {
  startCapture();
  std::string l_id = dmsim::newId();
  m_video->send(dmsim::berRequest(1, l_id));
  Answer l_answer = readAnswer(m_video->nextDer());
  ASSERT_TRUE(l_answer.m_ok);
  EXPECT_EQ(l_answer.m_id, l_id);
  EXPECT_EQ(l_answer.m_return, 1);
  EXPECT_EQ(l_answer.m_reason, 0);
  ASSERT_TRUE(l_answer.m_hasSample);
  EXPECT_EQ(l_answer.m_data, fakeDevice().m_record);
  // The detection event is polled for, so the test does not depend on it being counted before the
  // answer arrives.
  EXPECT_TRUE(eventually([] { return fakeDevice().m_detectionEvents == 1; }));
  EXPECT_EQ(m_manager->getPendingFrames(), 0);
}

// The requests share one send, so the receiver has to split the chunk itself. Reading the
// identifiers in sending order also pins the order of the answers.
TEST_F(ChannelTest, ThreeGetFramesInOneChunkAreAllAnswered) {
  startCapture();
  std::vector<std::string> l_ids = {dmsim::newId(), dmsim::newId(), dmsim::newId()};
  dmsim::Bytes l_chunk;
  for (const std::string& l_id : l_ids) {
    dmsim::Bytes l_request = dmsim::berRequest(1, l_id);
    l_chunk.insert(l_chunk.end(), l_request.begin(), l_request.end());
  }
  m_video->send(l_chunk);
  for (const std::string& l_id : l_ids) {
    EXPECT_EQ(readAnswer(m_video->nextDer()).m_id, l_id);
  }
}

TEST_F(ChannelTest, NoFrameMeansNoAnswerAndNoSampleMeansCaptureNotInProgress) {
  startCapture();
  fakeDevice().m_frameReady = false;
  m_video->send(dmsim::berRequest(1, dmsim::newId()));
  // The silence has to be seen before m_frameReady is set again, or the first request could be
  // served under the new setting.
  EXPECT_TRUE(m_video->silentFor(200));
  fakeDevice().m_frameReady = true;
  // A ready frame without data does get an answer: return 2 with reason 7 and no sample, where the
  // unready frame gave nothing at all.
  fakeDevice().m_hasFrame = false;
  m_video->send(dmsim::berRequest(1, dmsim::newId()));
  Answer l_answer = readAnswer(m_video->nextDer());
  EXPECT_EQ(l_answer.m_return, 2);
  EXPECT_EQ(l_answer.m_reason, 7);
  EXPECT_FALSE(l_answer.m_hasSample);
}

TEST_F(ChannelTest, WrongKindOfRequestIsRefusedOnEitherServer) {
  startCapture();
  completeCapture();
  std::string l_onVideo = dmsim::newId();
  std::string l_onSample = dmsim::newId();
  // The kinds are swapped on purpose: 0 is served on the sample connection and 1 on the video
  // connection in the other tests, so here both must come back as 2/9.
  m_video->send(dmsim::berRequest(0, l_onVideo));
  m_sample->send(dmsim::berRequest(1, l_onSample));
  // The loop runs over the addresses of the two connection members, and comparing the address
  // tells which identifier to expect.
  for (auto* l_pair : {&m_video, &m_sample}) {
    Answer l_answer = readAnswer((*l_pair)->nextDer());
    EXPECT_EQ(l_answer.m_id, l_pair == &m_video ? l_onVideo : l_onSample);
    EXPECT_EQ(l_answer.m_return, 2);
    EXPECT_EQ(l_answer.m_reason, 9);
  }
}

TEST_F(ChannelTest, GetSampleAnswersWithTheRecordOrUnableToAccess) {
  startCapture();
  completeCapture();
  std::string l_id = dmsim::newId();
  m_sample->send(dmsim::berRequest(0, l_id));
  Answer l_answer = readAnswer(m_sample->nextDer());
  EXPECT_EQ(l_answer.m_id, l_id);
  EXPECT_EQ(l_answer.m_return, 1);
  EXPECT_EQ(l_answer.m_data, fakeDevice().m_record);
  // The second request uses the same connection, so a served sample must not end it; with no
  // sample left the answer is 2/10.
  fakeDevice().m_hasSample = false;
  m_sample->send(dmsim::berRequest(0, dmsim::newId()));
  l_answer = readAnswer(m_sample->nextDer());
  EXPECT_EQ(l_answer.m_return, 2);
  EXPECT_EQ(l_answer.m_reason, 10);
}

TEST_F(ChannelTest, UndecodableBytesAreSkippedAndTheRequestAfterThemServed) {
  startCapture();
  dmsim::Bytes l_chunk = {0xff, 0x00, 0x13};
  std::string l_id = dmsim::newId();
  dmsim::Bytes l_request = dmsim::berRequest(1, l_id);
  l_chunk.insert(l_chunk.end(), l_request.begin(), l_request.end());
  m_video->send(l_chunk);
  // Whatever the codec made of the garbage, the request itself gets its frame.
  for (int l_i = 0; l_i < 4; ++l_i) {
    // The garbage may yield answers of its own. Four reads leave room for three of them before the
    // wanted one, and each must still decode.
    Answer l_answer = readAnswer(m_video->nextDer());
    if (l_answer.m_id == l_id) {
      EXPECT_EQ(l_answer.m_return, 1);
      return;
    }
    ASSERT_TRUE(l_answer.m_ok);
  }
  ADD_FAILURE() << "no answer to the request after the garbage";
}

TEST_F(ChannelTest, TheHundredAndFirstWaitingGetFrameIsRefused) {
  startCapture();
  // The queue is stopped so that every request keeps waiting.
  m_manager->stopQueue();
  // Five batches of 20 make exactly 100 waiting requests, and the silence after them shows that
  // none of these was refused.
  sendGetFrames(5);
  EXPECT_TRUE(m_video->silentFor(50));
  std::string l_last = dmsim::newId();
  m_video->send(dmsim::berRequest(1, l_last));
  Answer l_refused = readAnswer(m_video->nextDer());
  EXPECT_EQ(l_refused.m_id, l_last);
  EXPECT_EQ(l_refused.m_return, 2);
  EXPECT_EQ(l_refused.m_reason, 11);
  // The refused request is counted as well: 100 waiting plus 1 refused gives 101.
  EXPECT_EQ(m_manager->getPendingFrames(), 101);
  // A StopCapture discards the waiting requests unanswered; a new StartCapture resets the count.
  m_xml->send(dmsim::command(dmsim::newId(), "<StopCapture/>"));
  // The queue restarts only after the StopCapture has been sent; restarted earlier, it could begin
  // serving the waiting requests.
  ASSERT_TRUE(m_manager->startQueue());
  EXPECT_NE(m_xml->nextXml().find("Success"), std::string::npos);
  m_xml->send(dmsim::command(dmsim::newId(), kStart));
  // Reading the answer makes sure the StartCapture has been handled before the count is checked.
  m_xml->nextXml();
  EXPECT_EQ(m_manager->getPendingFrames(), 0);
}

TEST_F(ChannelTest, AfterAFingerFilteringRetryEveryGetFrameIsQueued) {
  fakeDevice().m_fingerFilteringRetried = true;
  startCapture();
  m_manager->stopQueue();
  // Six batches give 120 requests, 20 beyond the 100 at which the previous test meets a refusal.
  // The silence and the count of 120 show that the bound does not apply after a retry.
  sendGetFrames(6);
  EXPECT_TRUE(m_video->silentFor(50));
  EXPECT_EQ(m_manager->getPendingFrames(), 120);
  ASSERT_TRUE(m_manager->startQueue());
  for (int l_answer = 0; l_answer < 120; ++l_answer) {
    Answer l_frame = readAnswer(m_video->nextDer());
    ASSERT_TRUE(l_frame.m_ok) << l_answer;
    EXPECT_EQ(l_frame.m_return, 1);
  }
  EXPECT_TRUE(eventually([this] { return m_manager->getPendingFrames() == 0; }));
}

}  // namespace
