#include "platform/ar/MarkerRecognitionWorker.h"

#include <chrono>
#include <utility>

#include "platform/ar/MarkerPose.h"

namespace Platform {

MarkerRecognitionWorker::MarkerRecognitionWorker(Vision::MarkerRecognizer::Options options,
                                                 CameraIntrinsics intrinsics, int detectEvery)
    : m_Recognizer(options), m_Intrinsics(intrinsics),
      m_DetectEvery(detectEvery < 1 ? 1 : detectEvery), m_Thread([this] { Run(); }) {}

MarkerRecognitionWorker::~MarkerRecognitionWorker() {
    {
        std::lock_guard lock(m_Mutex);
        m_Quit = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

int MarkerRecognitionWorker::Add(const std::string& name, const cv::Mat& grey, float width,
                                 float height, std::string& why, double maxWaitSeconds) {
    if (!WaitIdle(maxWaitSeconds)) {
        why = "recognition is still busy with a frame";
        return -1;
    }
    // Idle: the worker thread waits for a job and touches nothing until Submit.
    int index = -1;
    try {
        index = m_Recognizer.Add(name, grey, &why);
    } catch (const cv::Exception& error) {
        why = error.what();
        return -1;
    }
    if (index < 0)
        return -1;
    if (static_cast<std::size_t>(index) >= m_PrintedSizes.size())
        m_PrintedSizes.resize(static_cast<std::size_t>(index) + 1);
    m_PrintedSizes[static_cast<std::size_t>(index)] = cv::Size2f(width, height);
    return index;
}

int MarkerRecognitionWorker::Count() const {
    return m_Recognizer.Count();
}

bool MarkerRecognitionWorker::Submit(cv::Mat grey, double frameTime) {
    {
        std::lock_guard lock(m_Mutex);
        if (m_Job || m_Working)
            return false;
        m_Job = Job{std::move(grey), frameTime};
    }
    m_Wake.notify_one();
    return true;
}

bool MarkerRecognitionWorker::Busy() const {
    std::lock_guard lock(m_Mutex);
    return m_Job || m_Working;
}

bool MarkerRecognitionWorker::WaitIdle(double maxSeconds) {
    std::unique_lock lock(m_Mutex);
    return m_Finished.wait_for(lock, std::chrono::duration<double>(maxSeconds),
                               [this] { return !m_Job && !m_Working; });
}

std::optional<MarkerRecognitionWorker::Result> MarkerRecognitionWorker::TakeResult() {
    std::lock_guard lock(m_Mutex);
    std::optional<Result> result = std::move(m_Result);
    m_Result.reset();
    return result;
}

void MarkerRecognitionWorker::Run() {
    std::unique_lock lock(m_Mutex);
    while (true) {
        m_Wake.wait(lock, [this] { return m_Quit || m_Job; });
        if (m_Quit)
            return;
        Job job = std::move(*m_Job);
        m_Job.reset();
        m_Working = true;
        lock.unlock();
        Result result = Recognise(job);
        lock.lock();
        m_Result = std::move(result);
        m_Working = false;
        m_Finished.notify_all();
    }
}

MarkerRecognitionWorker::Result MarkerRecognitionWorker::Recognise(const Job& job) {
    Result result;
    result.frameTime = job.frameTime;
    std::map<int, Vision::MarkerDetection> seen;
    try {
        Track(job.grey, seen);
        if (!Following() || m_Jobs % m_DetectEvery == 0)
            Detect(job.grey, seen);
    } catch (const cv::Exception& error) {
        result.fault = error.what();
    }
    ++m_Jobs;
    for (const auto& [index, detection] : seen) {
        const cv::Size2f printed = m_PrintedSizes[static_cast<std::size_t>(index)];
        if (auto pose =
                MarkerPose::Solve(detection.corners, printed.width, printed.height, m_Intrinsics))
            result.seen.push_back({index, *pose});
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
        if (index < 0 || static_cast<std::size_t>(index) >= m_PrintedSizes.size())
            continue;
        // A fresh detection is more exact than the followed shape: it wins and
        // restarts the following from here.
        seen[index] = detection;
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
