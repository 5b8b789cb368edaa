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
//
// Pictures are added on the worker too, before its next frame: learning a
// picture's features takes some milliseconds, and a catalogue of thousands
// must not stop the main thread for a minute. A frame is recognised among
// the pictures learnt so far.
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

    // Queues a picture (8-bit grey) printed `width` x `height` metres to be
    // learnt; returns its database index (the count of pictures queued
    // before it). One the recogniser cannot use is reported by TakeRefusals.
    int Add(const std::string& name, cv::Mat grey, float width, float height);
    // Pictures queued so far, learnt or not.
    int Count() const;
    // "NAME: reason" for each picture the recogniser refused since the last call.
    std::vector<std::string> TakeRefusals();

    // Hands a grey frame over; false (and nothing done) while a job is in flight.
    bool Submit(cv::Mat grey, double frameTime);
    // A job has been handed over, or pictures queued, and not finished.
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
    struct Picture {
        int index{0};
        std::string name;
        cv::Mat grey;
        cv::Size2f printed;
    };

    void Run();
    // Learns the queued pictures, the lock held on entry and on return.
    void LearnPictures(std::unique_lock<std::mutex>& lock);
    bool Idle() const { return !m_Job && !m_Working && m_Pictures.empty(); }
    Result Recognise(const Job& job);
    void Track(const cv::Mat& grey, std::map<int, Vision::MarkerDetection>& seen);
    void Detect(const cv::Mat& grey, std::map<int, Vision::MarkerDetection>& seen);
    bool Following() const;

    Vision::MarkerRecognizer m_Recognizer;
    CameraIntrinsics m_Intrinsics;
    int m_DetectEvery;
    // The worker's own: by recogniser index, the database index and printed size.
    std::vector<int> m_DatabaseIndex;
    std::vector<cv::Size2f> m_PrintedSizes;
    std::map<int, std::unique_ptr<Vision::MarkerTracker>> m_Trackers; // the worker's own
    long m_Jobs{0};

    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Finished;
    std::optional<Job> m_Job;
    std::vector<Picture> m_Pictures; // queued, not yet learnt
    int m_Queued{0};
    std::vector<std::string> m_Refusals;
    bool m_Working{false};
    std::optional<Result> m_Result;
    bool m_Quit{false};
    std::thread m_Thread; // last: started once everything above exists
};

} // namespace Platform
