/*
 * Decodes films with FFmpeg, giving the picture for a time in milliseconds and the whole sound
 * track as samples. Two decoded frames are held: current, at current_ms_, is the one to show, and
 * ahead, at next_ms_, is its successor; -1 means there is none. show_at() moves forward by
 * swapping them and refilling ahead through decode_next(), and goes through seek_before() for
 * backward or long jumps. convert() then scales whatever show_at() left current. open() must
 * succeed first, and it checks the film with these same steps.
 */
#include "platform/video/video_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace kestrova::video {

namespace {

constexpr int kMaxSide = 4096;
// MPEG program streams land on a key frame after the one asked for; aiming
// this far early lands before the target, then decoding goes forward.
constexpr int64_t kPreRollMs = 500;
// Moving forward by less than this decodes on instead of seeking.
constexpr int64_t kDecodeOnMs = 1500;
// A sound track longer than this (samples) is left out rather than held.
constexpr size_t kMaxSoundSamples = size_t{1} << 28;

// The FFmpeg close and free functions take the address of a pointer and null it; these deleters
// give them their own copy, so unique_ptr can own the objects.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

FormatPtr open_format(const std::string& path) {
    AVFormatContext* raw = nullptr;
    // On failure FFmpeg frees the context itself, so ownership is taken only after success.
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return nullptr;
    FormatPtr f(raw);
    if (avformat_find_stream_info(f.get(), nullptr) < 0) return nullptr;
    return f;
}

CodecPtr open_codec(const AVStream* st) {
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return nullptr;
    CodecPtr c(avcodec_alloc_context3(codec));
    if (!c || avcodec_parameters_to_context(c.get(), st->codecpar) < 0) return nullptr;
    // One thread: frames come out in the same order and time on every machine.
    c->thread_count = 1;
    // No hardware device is given: the decoder stays in software, with the
    // same pixels on every machine, and loads no GPU driver.
    if (avcodec_open2(c.get(), codec, nullptr) < 0) return nullptr;
    return c;
}

// The sound track, decoded whole and mixed down to mono 16-bit at its rate.
void read_sound(const std::string& path, std::vector<int16_t>& out, uint32_t& rate) {
    // Cleared first, so an early return means an empty track at rate 0. A film without usable
    // sound still opens.
    out.clear();
    rate = 0;
    // The file is opened a second time so that reading the sound to its end does not move the
    // picture's read position.
    FormatPtr f = open_format(path);
    if (!f) return;
    int index = av_find_best_stream(f.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return;
    CodecPtr c = open_codec(f->streams[index]);
    if (!c || c->sample_rate < 4000 || c->sample_rate > 192000 || c->ch_layout.nb_channels < 1) return;
    SwrContext* swr = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // Input and output rate are equal, so only the channel layout and sample format change and the
    // timing stays.
    if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, c->sample_rate, &c->ch_layout, c->sample_fmt,
                            c->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        return;
    }
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    auto take = [&] {
        while (avcodec_receive_frame(c.get(), frame.get()) == 0) {
            // An upper bound on the output. The vector grows by it and is then trimmed to what was
            // written: with room for 1056 and 1024 written, the last 32 are cut off.
            int room = swr_get_out_samples(swr, frame->nb_samples);
            if (room <= 0 || out.size() + static_cast<size_t>(room) > kMaxSoundSamples) continue;
            size_t at = out.size();
            out.resize(at + static_cast<size_t>(room));
            uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
            int got = swr_convert(swr, &dst, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            out.resize(at + static_cast<size_t>(std::max(got, 0)));
        }
    };
    while (av_read_frame(f.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == index && avcodec_send_packet(c.get(), pkt.get()) >= 0) take();
        av_packet_unref(pkt.get());
    }
    // A null packet tells the decoder that input has ended, so it releases the frames it still
    // holds; without it the end of the track would be missing.
    avcodec_send_packet(c.get(), nullptr);
    take();
    swr_free(&swr);
    rate = static_cast<uint32_t>(c->sample_rate);
}

}  // namespace

struct VideoFile::Impl {
    FormatPtr fmt;
    CodecPtr codec;
    int stream = -1;
    AVRational tb{1, 1};
    int64_t start = 0;
    FramePtr current, ahead;
    PacketPtr pkt;
    bool draining = false, ended = false;
    SwsContext* sws = nullptr;
    ~Impl() { sws_freeContext(sws); }

    // The unrounded time, which open() uses to work out the length. Times are counted from start,
    // and -1 means the frame has no timestamp.
    double exact_ms(const AVFrame* f) const {
        int64_t ts = f->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = f->pts;
        if (ts == AV_NOPTS_VALUE) return -1;
        return static_cast<double>(std::max<int64_t>(ts - start, 0)) * av_q2d(tb) * 1000;
    }
    int64_t ms_of(const AVFrame* f) const {
        int64_t ts = f->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = f->pts;
        if (ts == AV_NOPTS_VALUE) return -1;
        ts -= start;
        if (ts < 0) ts = 0;
        // Rounded up so that a frame is not due before its real time: at 30 frames a second the
        // second frame, at 33.33 ms, gets 34, and show_at(33) still shows the first.
        return av_rescale_q_rnd(ts, tb, AVRational{1, 1000}, AV_ROUND_UP);
    }
};

VideoFile::VideoFile() : impl_(std::make_unique<Impl>()) {}
VideoFile::~VideoFile() = default;

OpenResult VideoFile::open(const std::string& path) {
    // A fresh Impl drops an earlier film with its decoder and frames, and both times go back to
    // "no frame" with it.
    impl_ = std::make_unique<Impl>();
    current_ms_ = next_ms_ = -1;
    struct stat st{};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return OpenResult::not_found;
    av_log_set_level(AV_LOG_QUIET);
    Impl& m = *impl_;
    m.fmt = open_format(path);
    if (!m.fmt) return OpenResult::invalid;
    m.stream = av_find_best_stream(m.fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m.stream < 0) return OpenResult::invalid;
    AVStream* s = m.fmt->streams[m.stream];
    m.codec = open_codec(s);
    if (!m.codec) return OpenResult::invalid;
    width_ = m.codec->width;
    height_ = m.codec->height;
    // The average rate is preferred and the stream's base rate is the fallback; with neither, fps_
    // becomes 0 and the film is refused below.
    AVRational rate = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate : s->r_frame_rate;
    fps_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    if (width_ < 1 || width_ > kMaxSide || height_ < 1 || height_ > kMaxSide || !(fps_ > 0) || fps_ > 1000 ||
        s->time_base.num <= 0 || s->time_base.den <= 0)
        return OpenResult::invalid;
    m.tb = s->time_base;
    m.start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
    int64_t length = -1;
    // The stream's own duration comes first, in its time base, then the container's, in
    // AV_TIME_BASE units. A film with neither keeps -1 and is refused.
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
        length = av_rescale_q(s->duration, m.tb, AVRational{1, 1000});
    else if (m.fmt->duration != AV_NOPTS_VALUE && m.fmt->duration > 0)
        length = av_rescale_q(m.fmt->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, 1000});
    // The 24 hour limit is 86400000 ms, which fits the 32-bit length.
    if (length <= 0 || length > int64_t{24} * 3600 * 1000) return OpenResult::invalid;
    length_ms_ = static_cast<uint32_t>(length);
    m.current.reset(av_frame_alloc());
    m.ahead.reset(av_frame_alloc());
    m.pkt.reset(av_packet_alloc());
    // The file must decode at its start and near the end it declares: a cut
    // file or one whose header lies is refused here, not mid-lesson. The
    // length is where the last frame ends (a program stream's own figure is
    // an estimate).
    const double frame_ms = 1000 / fps_;
    uint32_t last = length_ms_ > 1000 ? length_ms_ - 1000 : 0;
    // Allows one frame and one second of slack. For a declared 10000 ms at 25 frames a second the
    // target is 9000, and a frame before 7960 is refused.
    if (!show_at(last) || current_ms_ + frame_ms + 1000 < last) return OpenResult::invalid;
    while (next_ms_ >= 0) show_at(static_cast<uint32_t>(next_ms_));
    // The loop above has run to the last frame, so current holds it. At 25 frames a second a last
    // frame at 9960 ms gives an end of 10000.
    double exact = m.exact_ms(m.current.get());
    double end = (exact >= 0 ? exact : static_cast<double>(current_ms_)) + frame_ms;
    if (end < 1) return OpenResult::invalid;
    // The small addition keeps a rounding error such as 9999.9999999 from being cut to 9999.
    length_ms_ = static_cast<uint32_t>(end + 1e-6);
    // A header that counts more frames than the file holds: a cut file.
    if (s->nb_frames > 0 && static_cast<double>(s->nb_frames) * frame_ms > end + frame_ms + 1)
        return OpenResult::invalid;
    // Goes back to the start, so an opened film has its first frame current at time 0.
    if (!show_at(0) || current_ms_ != 0) return OpenResult::invalid;
    read_sound(path, sound_, sound_rate_);
    return OpenResult::ok;
}

// Fills ahead with the next frame and sets next_ms_, or leaves it at -1 when the film is over. The
// decoder is asked first and fed only when it has no frame ready.
bool VideoFile::decode_next() {
    Impl& m = *impl_;
    next_ms_ = -1;
    while (!m.ended) {
        int r = avcodec_receive_frame(m.codec.get(), m.ahead.get());
        if (r == 0) {
            next_ms_ = m.ms_of(m.ahead.get());
            // A frame without a timestamp is placed one frame time after the current one, 40 ms
            // later at 25 frames a second.
            if (next_ms_ < 0) next_ms_ = current_ms_ + static_cast<int64_t>(1000 / fps_);
            return true;
        }
        if (r == AVERROR_EOF) {
            m.ended = true;
            break;
        }
        // Input has already ended, so no more can be fed; stopping here keeps the loop from
        // running forever.
        if (m.draining) {
            m.ended = true;
            break;
        }
        // Reads on until one packet of the picture stream has been handed over, dropping those of
        // other streams, then asks the decoder again.
        for (;;) {
            int rd = av_read_frame(m.fmt.get(), m.pkt.get());
            if (rd < 0) {
                avcodec_send_packet(m.codec.get(), nullptr);
                m.draining = true;
                break;
            }
            bool ours = m.pkt->stream_index == m.stream;
            if (ours) avcodec_send_packet(m.codec.get(), m.pkt.get());
            av_packet_unref(m.pkt.get());
            if (ours) break;
        }
    }
    return false;
}

bool VideoFile::seek_before(uint32_t ms) {
    Impl& m = *impl_;
    auto restart = [&] {
        // Without the flush, frames from before the seek would still come out; it also lets a
        // drained decoder take packets again.
        avcodec_flush_buffers(m.codec.get());
        m.draining = m.ended = false;
        current_ms_ = -1;
        return decode_next();
    };
    // Aims earlier on each try until the first decoded frame is not after ms. For 10000 the aims
    // are 9500, 7000 and 0, the last because the huge offset is clamped to the start.
    for (int64_t early : {kPreRollMs, int64_t{3000}, int64_t{1} << 40}) {
        int64_t aim = std::max<int64_t>(int64_t{ms} - early, 0);
        int64_t ts = m.start + av_rescale_q(aim, AVRational{1, 1000}, m.tb);
        if (av_seek_frame(m.fmt.get(), m.stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(m.fmt.get(), m.stream, m.start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
            return false;
        bool got = restart();
        if (got && next_ms_ <= ms) return true;
        if (aim > 0) continue;
        // A program stream's time seek to its start lands on the second key
        // frame: the start is found by bytes where the container allows it.
        if (!(m.fmt->iformat->flags & AVFMT_NO_BYTE_SEEK) && av_seek_frame(m.fmt.get(), -1, 0, AVSEEK_FLAG_BYTE) >= 0 &&
            restart())
            return true;
        // At the start of the film a first frame later than ms is accepted too, since no earlier
        // aim is left.
        return got;
    }
    return false;
}

bool VideoFile::show_at(uint32_t ms) {
    Impl& m = *impl_;
    if (!m.codec) return false;
    int64_t t = ms;
    // Forward means at most 1499 ms past the current frame; an earlier or more distant time goes
    // through a seek.
    bool forward = current_ms_ >= 0 && t >= current_ms_ && t - current_ms_ < kDecodeOnMs;
    // The current frame is still right when no other follows or the next is not yet due: with
    // frames at 40 and 80, a request for 79 decodes nothing.
    if (forward && (next_ms_ < 0 || t < next_ms_)) return true;
    if (!forward) {
        if (!seek_before(ms)) return false;
        // The first frame after a seek becomes current even when it is a
        // little after the target: nothing earlier can be shown.
        std::swap(m.current, m.ahead);
        // The time has to move along with the swapped frame before decode_next() overwrites
        // next_ms_.
        current_ms_ = next_ms_;
        decode_next();
    }
    // Ends with the latest frame not after t as current, or the film's last one. Swapping reuses
    // the two frame buffers, and decode_next() overwrites the old picture.
    while (next_ms_ >= 0 && next_ms_ <= t) {
        std::swap(m.current, m.ahead);
        current_ms_ = next_ms_;
        decode_next();
    }
    return current_ms_ >= 0;
}

std::shared_ptr<display::OverlayImage> VideoFile::convert(int w, int h) {
    Impl& m = *impl_;
    if (current_ms_ < 0 || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return nullptr;
    AVFrame* f = m.current.get();
    // The scaler is kept between calls and rebuilt when a size or the pixel format changes. At
    // natural size only the colour format changes, so the cheaper point filter is enough.
    m.sws = sws_getCachedContext(m.sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), w, h,
                                 AV_PIX_FMT_BGR0, w == f->width && h == f->height ? SWS_POINT : SWS_BILINEAR,
                                 nullptr, nullptr, nullptr);
    if (!m.sws) return nullptr;
    auto img = std::make_shared<display::OverlayImage>();
    img->width = w;
    img->height = h;
    img->pixels.resize(static_cast<size_t>(w) * h);
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(img->pixels.data()), nullptr, nullptr, nullptr};
    // Four bytes per pixel without padding: a row of 320 pixels takes 1280 bytes.
    int pitch[4] = {w * 4, 0, 0, 0};
    sws_scale(m.sws, f->data, f->linesize, 0, f->height, dst, pitch);
    // The fourth byte of BGR0 carries no colour, so it is cleared to give pixels a fixed value.
    for (uint32_t& p : img->pixels) p &= 0x00FFFFFF;
    return img;
}

}  // namespace kestrova::video
