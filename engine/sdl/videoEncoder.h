#pragma once
// VideoEncoder: frames out to a video file through ffmpeg, started as a child process that reads
// raw RGBA frames on its standard input and writes H.264 in an MP4 at 30 frames a second. The
// game links no codec of its own; without ffmpeg on the PATH, start() says so and fails.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qh {

class VideoEncoder {
public:
    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // w and h must be even (the usual players want 4:2:0 pictures). False, with a log line,
    // when ffmpeg could not be started.
    bool start(const std::string& file, int w, int h, int fps = 30, const std::string& program = "ffmpeg");
    // One frame of w * h RGBA pixels, rows top down. False once ffmpeg has gone.
    bool write(const std::vector<uint8_t>& rgba);
    // The same from w * h * 4 bytes in place (a picture in memory as it is drawn, not copied out).
    bool write(const uint8_t* rgba);
    // Ends the input and waits for ffmpeg; true when it wrote the file without complaint.
    bool finish();
    int64_t frames() const { return frames_; }
    // The encoder's process while it runs, else -1 (a signal handler stops it through this).
    pid_t pid() const { return child_; }

private:
    pid_t child_ = -1;
    int pipe_ = -1;
    int w_ = 0, h_ = 0;
    int64_t frames_ = 0;
};

}  // namespace qh
