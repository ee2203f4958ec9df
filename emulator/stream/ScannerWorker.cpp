// The scanner's worker thread: renders frames at the frame rate while the stream runs, fills
// the host's queued transfers in order, and brings the scanner back after a renumeration.
#include "DefaultModel.h"
#include "ScannerState.h"

namespace dravik_emulator {

namespace {

// Which step of the timeline the next frame shows: its index, or -1 for the empty glass.
long currentStep(const ScannerState& i_state) {
  // Without a loop, the last step stays on show once the timeline has run out. With steps of 3 and
  // 10 frames, scene frame 5 is past the first 3 and lands in step 1; frame 13 gives step 0 with
  // the loop and step 1 without it.
  uint64_t l_total = 0;
  for (const SceneStep& l_step : i_state.m_timeline) l_total += l_step.m_frames;
  // An empty timeline and one whose steps all last zero frames end here, which also keeps the
  // modulo below from dividing by zero.
  if (l_total == 0) return -1;
  uint64_t l_frame = i_state.m_sceneFrame;
  if (l_frame >= l_total) {
    if (!i_state.m_loop) return (long)i_state.m_timeline.size() - 1;
    l_frame %= l_total;
  }
  for (size_t l_i = 0; l_i < i_state.m_timeline.size(); ++l_i) {
    if (l_frame < i_state.m_timeline[l_i].m_frames) return (long)l_i;
    l_frame -= i_state.m_timeline[l_i].m_frames;
  }
  return (long)i_state.m_timeline.size() - 1;
}

// Renders (or reuses) the next frame and queues it. Called with the lock held; renders without.
void produceFrame(ScannerState& io_state, std::unique_lock<std::mutex>& io_lock) {
  const long l_stepIndex = currentStep(io_state);
  // Copied, not referenced: the render below runs with the lock released, when the timeline may be
  // replaced.
  const SceneStep l_step = l_stepIndex < 0 ? SceneStep() : io_state.m_timeline[(size_t)l_stepIndex];
  uint16_t l_rect[4];
  ContainerRawArea(io_state.m_ilv.m_containers[3],
                   io_state.m_ilv.m_deviceMode == 0 ? 1 : io_state.m_ilv.m_deviceMode, l_rect);
  // Whatever the picture depends on goes into the key, so a static scene is rendered once and then
  // reused. The index is shifted by one so that the empty glass (-1) becomes 0, and the timeline
  // version tells equal indexes of two timelines apart.
  const uint64_t l_key[6] = {io_state.m_timelineVersion,
                             (uint64_t)(l_stepIndex + 1),
                             ((uint64_t)l_rect[0] << 16) | l_rect[1],
                             ((uint64_t)l_rect[2] << 16) | l_rect[3],
                             io_state.m_white,
                             1};
  std::shared_ptr<const std::vector<unsigned char>> l_pixels;
  bool l_cached = io_state.m_cachePixels != nullptr;
  for (int l_i = 0; l_i < 6 && l_cached; ++l_i) l_cached = io_state.m_cacheKey[l_i] == l_key[l_i];
  if (l_cached) {
    l_pixels = io_state.m_cachePixels;
  } else {
    const unsigned char l_white = io_state.m_white;
    io_lock.unlock();
    l_pixels = std::make_shared<const std::vector<unsigned char>>(
        io_state.m_renderer.render(l_step, l_rect, l_white));
    io_lock.lock();
    // The key holds the values taken before the render. If a setting changed meanwhile, the next
    // frame's key differs and it is rendered anew.
    for (int l_i = 0; l_i < 6; ++l_i) io_state.m_cacheKey[l_i] = l_key[l_i];
    io_state.m_cachePixels = l_pixels;
  }
  // Checked again because the lock was released. Leaving here uses up no frame number and no scene
  // frame, while the rendered pixels stay cached.
  if (!io_state.m_plugged || !io_state.m_ilv.m_streaming) return;  // stopped meanwhile
  // After frame 1, a skip of 2 makes the next number 1 + 1 + 2 = 4; the skip then applies no
  // further.
  io_state.m_frameNumber += 1 + io_state.m_skipFrames;
  io_state.m_skipFrames = 0;
  size_t l_kept = l_pixels->size();
  // Truncation only shortens the length queued for this one frame; the shared pixels stay whole
  // for the next.
  if (io_state.m_truncateNext) {
    io_state.m_truncateNext = false;
    if (io_state.m_truncateKept < l_kept) l_kept = io_state.m_truncateKept;
  }
  for (const Segment& l_segment :
       FrameSegments(l_rect[2], l_rect[3], io_state.m_frameNumber, l_pixels, l_kept))
    io_state.m_stream.push(l_segment);
  ++io_state.m_framesSent;
  ++io_state.m_sceneFrame;
}

}  // namespace

// Each pass does one piece of work and then starts over, because most branches release the lock
// and what was read before may no longer hold.
void ScannerState::run() {
  std::vector<StreamRequest*> l_done;
  std::unique_lock<std::mutex> l_lock(m_lock);
  while (!m_quit) {
    const Clock::time_point l_now = Clock::now();
    if (m_hasReappearTime && l_now >= m_reappearAt) {
      m_hasReappearTime = false;
      powerUp(true);
      uint16_t l_vendor = 0;
      uint16_t l_product = 0;
      identity(&l_vendor, &l_product);
      // Identity and name are read under the lock, since the announcement goes out without it.
      const std::string l_instance = instanceName();
      l_lock.unlock();
      announce(BDS_USB_ARRIVAL, l_vendor, l_product, l_instance);
      l_lock.lock();
      continue;
    }
    // A frame is made only when a transfer is waiting and the queue is empty, so a slow host does
    // not build up a backlog of frames.
    const bool l_streamWanted = m_plugged && m_ilv.m_streaming && !m_pending.empty();
    if (l_streamWanted && m_stream.empty()) {
      if (m_framesPerSecond > 0.0 && l_now < m_nextFrameAt) {
        Clock::time_point l_until = m_nextFrameAt;
        // A renumeration due sooner than the next frame shortens the wait, so the pass that
        // follows can handle it.
        if (m_hasReappearTime && m_reappearAt < l_until) l_until = m_reappearAt;
        m_wake.wait_until(l_lock, l_until);
        continue;
      }
      produceFrame(*this, l_lock);
      if (m_framesPerSecond > 0.0) {
        const auto l_period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / m_framesPerSecond));
        // Lost time is not caught up. At 6 frames per second, a frame due at 1000 ms but started
        // at 1400 ms puts the next at about 1567 ms, not in a burst.
        m_nextFrameAt = (m_nextFrameAt > l_now ? m_nextFrameAt : l_now) + l_period;
      }
      continue;
    }
    if (l_streamWanted) {
      StreamRequest* l_request = m_pending.front();
      m_pending.pop_front();
      if (m_hangStream > 0) {
        --m_hangStream;
        // A hung request leaves the pending queue without being completed, so its host keeps
        // waiting; m_hung keeps hold of the pointer.
        m_hung.push_back(l_request);
        continue;
      }
      // A stalled request completes with no data and takes nothing from the stream, so the next
      // request gets those bytes.
      if (m_stallStream > 0) {
        --m_stallStream;
        l_request->m_status = BDS_USB_STALL;
        l_request->m_length = 0;
      } else if (l_request->m_packets > 0) {
        m_stream.fillIso(*l_request, m_isoMask);
      } else {
        m_stream.fillBulk(*l_request);
      }
      l_done.push_back(l_request);
      l_lock.unlock();
      complete(l_done);
      l_lock.lock();
      continue;
    }
    // With no timed work left, only a notification ends the wait. A spurious wakeup does no harm,
    // as the loop tests every condition again.
    if (m_hasReappearTime)
      m_wake.wait_until(l_lock, m_reappearAt);
    else
      m_wake.wait(l_lock);
  }
}

}  // namespace dravik_emulator
