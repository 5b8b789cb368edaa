#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/ar/ArImageStates.h"
#include "platform/camera/CameraIntrinsics.h"
#include "platform/vision/MarkerRecognizer.h"
#include "platform/vision/MarkerTracker.h"

namespace Platform {

// One thread that recognises the database's pictures in camera frames, one
// frame at a time: a full detection when nothing is followed (and every
// `detectEvery`-th frame, to pick up pictures newly in view and to correct
// drift), else optical-flow tracking of the followed ones. Each picture seen
// gets its pose. The main thread hands a frame over with Submit, and takes
// the result with TakeResult once the job is done.
class MarkerRecognitionWorker {
public:
    struct Result {
        double frameTime{0.0};
        std::vector<ArImageStates::Sighting> seen;
        std::string fault; // an OpenCV failure while recognising, for the log
    };

    MarkerRecognitionWorker(Vision::MarkerRecognizer::Options options, CameraIntrinsics intrinsics,
                            int detectEvery);
    ~MarkerRecognitionWorker();
    MarkerRecognitionWorker(const MarkerRecognitionWorker&) = delete;
    MarkerRecognitionWorker& operator=(const MarkerRecognitionWorker&) = delete;

    // Adds a picture (8-bit grey) printed `width` x `height` metres; waits up
    // to `maxWaitSeconds` for a job in flight first. Its index, or -1 with
    // the reason in `why`.
    int Add(const std::string& name, const cv::Mat& grey, float width, float height,
            std::string& why, double maxWaitSeconds);
    int Count() const;

    // Hands a grey frame over; false (and nothing done) while a job is in flight.
    bool Submit(cv::Mat grey, double frameTime);
    // A job has been handed over and is not finished.
    bool Busy() const;
    // Waits for the job in flight, at most maxSeconds; true when none is left.
    bool WaitIdle(double maxSeconds);
    // The finished job's result, once.
    std::optional<Result> TakeResult();

private:
    struct Job {
        cv::Mat grey;
        double frameTime{0.0};
    };

    void Run();
    Result Recognise(const Job& job);
    void Track(const cv::Mat& grey, std::map<int, Vision::MarkerDetection>& seen);
    void Detect(const cv::Mat& grey, std::map<int, Vision::MarkerDetection>& seen);
    bool Following() const;

    Vision::MarkerRecognizer m_Recognizer;
    CameraIntrinsics m_Intrinsics;
    int m_DetectEvery;
    std::vector<cv::Size2f> m_PrintedSizes; // by index; written only while idle
    std::map<int, std::unique_ptr<Vision::MarkerTracker>> m_Trackers; // the worker's own
    long m_Jobs{0};

    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Finished;
    std::optional<Job> m_Job;
    bool m_Working{false};
    std::optional<Result> m_Result;
    bool m_Quit{false};
    std::thread m_Thread; // last: started once everything above exists
};

} // namespace Platform
