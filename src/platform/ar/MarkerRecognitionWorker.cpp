/*
 * Moves picture learning and frame recognition onto a worker thread. Add and Submit place work in
 * m_Pictures and m_Job under m_Mutex and wake Run, which learns the queued pictures first, then
 * recognises the frame and leaves one result for TakeResult. m_Working covers the time when work
 * has left its queue but is not finished, so Idle still counts it. The recogniser, the trackers,
 * the tables by recogniser index and m_Jobs are used by the worker thread alone, and so without
 * the lock.
 */
#include "platform/ar/MarkerRecognitionWorker.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/ar/MarkerPose.h"

namespace Platform {

// detectEvery is raised to at least 1 because Recognise divides by it.
MarkerRecognitionWorker::MarkerRecognitionWorker(Vision::MarkerRecognizer::Options options,
                                                 CameraIntrinsics intrinsics, int detectEvery)
    : m_Recognizer(options), m_Intrinsics(intrinsics),
      m_DetectEvery(detectEvery < 1 ? 1 : detectEvery), m_Thread([this] { Run(); }) {}

MarkerRecognitionWorker::~MarkerRecognitionWorker() {
    {
        // Set under the mutex, so that the worker cannot miss the flag between testing its wait
        // condition and going to sleep. A picture or frame in hand is finished before the join
        // returns; queued ones are dropped.
        std::lock_guard lock(m_Mutex);
        m_Quit = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

int MarkerRecognitionWorker::Add(const std::string& name, cv::Mat grey, float width, float height) {
    int index = 0;
    {
        std::lock_guard lock(m_Mutex);
        // Number and queue place are taken under one lock, so pictures are learnt in index order.
        // A refused picture keeps its number.
        index = m_Queued++;
        m_Pictures.push_back({index, name, std::move(grey), cv::Size2f(width, height)});
    }
    m_Wake.notify_one();
    return index;
}

int MarkerRecognitionWorker::Count() const {
    std::lock_guard lock(m_Mutex);
    return m_Queued;
}

std::vector<std::string> MarkerRecognitionWorker::TakeRefusals() {
    std::lock_guard lock(m_Mutex);
    std::vector<std::string> refusals;
    refusals.swap(m_Refusals);
    return refusals;
}

bool MarkerRecognitionWorker::Submit(cv::Mat grey, double frameTime) {
    {
        std::lock_guard lock(m_Mutex);
        // Pictures still waiting do not refuse a frame, but one being learnt does, through
        // m_Working. An earlier result not yet taken does not refuse it either: the new result
        // replaces it.
        if (m_Job || m_Working)
            return false;
        m_Job = Job{std::move(grey), frameTime};
    }
    m_Wake.notify_one();
    return true;
}

bool MarkerRecognitionWorker::Busy() const {
    std::lock_guard lock(m_Mutex);
    return !Idle();
}

bool MarkerRecognitionWorker::WaitIdle(double maxSeconds) {
    std::unique_lock lock(m_Mutex);
    // Also waits for queued pictures, since Idle counts them.
    return m_Finished.wait_for(lock, std::chrono::duration<double>(maxSeconds),
                               [this] { return Idle(); });
}

std::optional<MarkerRecognitionWorker::Result> MarkerRecognitionWorker::TakeResult() {
    std::lock_guard lock(m_Mutex);
    std::optional<Result> result = std::move(m_Result);
    // Moving out of an optional leaves it engaged; the reset is what makes a second call return
    // nothing.
    m_Result.reset();
    return result;
}

void MarkerRecognitionWorker::Run() {
    std::unique_lock lock(m_Mutex);
    while (true) {
        m_Wake.wait(lock, [this] { return m_Quit || m_Job || !m_Pictures.empty(); });
        if (m_Quit)
            return;
        LearnPictures(lock);
        // LearnPictures lets go of the lock while it works, so the quit flag may have been set
        // since the test above.
        if (m_Quit)
            return;
        // Woken for pictures only: no job will end to notify WaitIdle, so it is told here.
        if (!m_Job) {
            m_Finished.notify_all();
            continue;
        }
        Job job = std::move(*m_Job);
        m_Job.reset();
        // Set before the lock is released, so that no caller sees the worker idle while it holds a
        // frame.
        m_Working = true;
        lock.unlock();
        Result result = Recognise(job);
        lock.lock();
        m_Result = std::move(result);
        m_Working = false;
        m_Finished.notify_all();
    }
}

void MarkerRecognitionWorker::LearnPictures(std::unique_lock<std::mutex>& lock) {
    while (!m_Pictures.empty() && !m_Quit) {
        Picture picture = std::move(m_Pictures.front());
        m_Pictures.erase(m_Pictures.begin());
        m_Working = true;
        lock.unlock();
        std::string why;
        int learnt = -1;
        // An exception leaving the thread's function would end the program, so a failure becomes a
        // refusal text.
        try {
            learnt = m_Recognizer.Add(picture.name, picture.grey, &why);
        } catch (const cv::Exception& error) {
            why = error.what();
        }
        if (learnt >= 0) {
            // Recogniser and database indices can differ. If database picture 1 is learnt under
            // recogniser index 0, m_DatabaseIndex[0] becomes 1. Both tables grow together, so one
            // bounds check serves both.
            const auto at = static_cast<std::size_t>(learnt);
            m_DatabaseIndex.resize(std::max(m_DatabaseIndex.size(), at + 1), -1);
            m_PrintedSizes.resize(std::max(m_PrintedSizes.size(), at + 1));
            m_DatabaseIndex[at] = picture.index;
            m_PrintedSizes[at] = picture.printed;
        }
        lock.lock();
        m_Working = false;
        if (learnt < 0)
            m_Refusals.push_back(picture.name + ": " +
                                 (why.empty() ? "the picture cannot be recognised" : why));
    }
}

MarkerRecognitionWorker::Result MarkerRecognitionWorker::Recognise(const Job& job) {
    Result result;
    result.frameTime = job.frameTime;
    std::map<int, Vision::MarkerDetection> seen;
    try {
        // Tracking goes first because it resets the trackers that lost their picture: when the
        // last one is lost, Following turns false and the same frame gets a full detection. With
        // m_DetectEvery at 5, jobs 0, 5 and 10 detect in any case.
        Track(job.grey, seen);
        if (!Following() || m_Jobs % m_DetectEvery == 0)
            Detect(job.grey, seen);
    } catch (const cv::Exception& error) {
        // Pictures entered in `seen` before the failure still get their poses below.
        result.fault = error.what();
    }
    ++m_Jobs;
    for (const auto& [index, detection] : seen) {
        const auto at = static_cast<std::size_t>(index);
        const cv::Size2f printed = m_PrintedSizes[at];
        if (auto pose =
                MarkerPose::Solve(detection.corners, printed.width, printed.height, m_Intrinsics))
            result.seen.push_back({m_DatabaseIndex[at], *pose});
    }
    return result;
}

void MarkerRecognitionWorker::Track(const cv::Mat& grey,
                                    std::map<int, Vision::MarkerDetection>& seen) {
    for (auto& [index, tracker] : m_Trackers) {
        if (!tracker->Active())
            continue;
        if (auto followed = tracker->Track(grey))
            seen[index] = *followed;
        else
            tracker->Reset();
    }
}

void MarkerRecognitionWorker::Detect(const cv::Mat& grey,
                                     std::map<int, Vision::MarkerDetection>& seen) {
    for (const Vision::MarkerDetection& detection : m_Recognizer.Detect(grey)) {
        const int index = detection.index;
        // Recognise indexes both tables with the keys of `seen`, so an index without an entry must
        // stop here.
        if (index < 0 || static_cast<std::size_t>(index) >= m_PrintedSizes.size())
            continue;
        // A fresh detection is more exact than the followed shape: it wins and
        // restarts the following from here.
        seen[index] = detection;
        // A tracker that lost its picture stays in the map, inactive, and is started again here.
        auto& tracker = m_Trackers[index];
        if (!tracker)
            tracker = std::make_unique<Vision::MarkerTracker>();
        tracker->Start(grey, detection);
    }
}

bool MarkerRecognitionWorker::Following() const {
    for (const auto& [index, tracker] : m_Trackers)
        if (tracker->Active())
            return true;
    return false;
}

} // namespace Platform
