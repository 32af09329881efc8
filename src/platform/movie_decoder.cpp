#include "platform/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {

namespace {

constexpr int kIoBufferSize = 64 * 1024;
// Bad packets in a row (unreadable or undecodable) after which the movie is
// given up as corrupt.
constexpr int kMaxBadPackets = 16;
constexpr int kMaxSoundTracks = 2;

void quietLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct SoundTrack {
    int stream = -1;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    // What the resampler was set up for.
    AVChannelLayout inLayout{};
    int inFormat = -1;
    int inRate = 0;
    bool drained = false;
};

}  // namespace

struct MovieDecoder::Impl {
    MovieByteSource source;
    uint64_t position = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    int videoStream = -1;
    SoundTrack tracks[kMaxSoundTracks];
    int trackCount = 0;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    AVPixelFormat outFormat = AV_PIX_FMT_YUV420P;
    int threads = 1;

    MovieStreamInfo info;
    MovieVideoFrame videoOut;
    MovieSoundBlock soundOut;
    std::vector<uint8_t> planes;  // converted frame
    uint8_t* planePtr[4] = {};
    int planePitch[4] = {};
    std::vector<int16_t> samples;

    double startSeconds = 0.0;  // the video stream's first timestamp
    int64_t lastNumber = -1;
    uint32_t skipBefore = 0;  // frames before this are dropped after a seek
    double soundSkipBefore = 0.0;
    bool inputEnded = false;
    bool videoDrained = false;
    int badPackets = 0;
    std::string error;

    ~Impl() { close(); }

    bool fail(const std::string& why)
    {
        error = why;
        return false;
    }

    static int readPacket(void* opaque, uint8_t* buffer, int size)
    {
        auto* self = static_cast<Impl*>(opaque);
        if (size <= 0) return 0;
        if (self->position >= self->source.size) return AVERROR_EOF;
        const uint64_t want = std::min<uint64_t>(uint64_t(size), self->source.size - self->position);
        const int64_t got = self->source.read(self->source.context, self->position, buffer, want);
        if (got < 0) return AVERROR(EIO);
        if (got == 0) return AVERROR_EOF;
        const uint64_t n = std::min<uint64_t>(uint64_t(got), want);
        self->position += n;
        return int(n);
    }

    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<Impl*>(opaque);
        const int64_t size = int64_t(self->source.size);
        whence &= ~AVSEEK_FORCE;
        int64_t target;
        switch (whence) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = int64_t(self->position) + offset; break;
        case SEEK_END: target = size + offset; break;
        default: return AVERROR(EINVAL);
        }
        if (target < 0 || target > size) return AVERROR(EINVAL);
        self->position = uint64_t(target);
        return target;
    }

    void close()
    {
        for (SoundTrack& t : tracks) {
            avcodec_free_context(&t.codec);
            swr_free(&t.resampler);
            av_channel_layout_uninit(&t.inLayout);
            t = SoundTrack{};
        }
        trackCount = 0;
        avcodec_free_context(&video);
        if (format) avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scaler);
        scaler = nullptr;
        videoStream = -1;
        info = MovieStreamInfo{};
        planes.clear();
        samples.clear();
        inputEnded = videoDrained = false;
        lastNumber = -1;
        skipBefore = 0;
        soundSkipBefore = 0.0;
        badPackets = 0;
        position = 0;
    }

    AVCodecContext* openCodec(AVStream* stream, int threadCount)
    {
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) return nullptr;
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        if (!ctx) return nullptr;
        if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0) {
            avcodec_free_context(&ctx);
            return nullptr;
        }
        ctx->thread_count = threadCount;
        ctx->pkt_timebase = stream->time_base;
        if (avcodec_open2(ctx, codec, nullptr) < 0) avcodec_free_context(&ctx);
        return ctx;
    }

    bool open(const MovieByteSource& src)
    {
        close();
        quietLog();
        error.clear();
        if (!src.read) return fail("no byte source");
        source = src;
        position = 0;
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
        if (!buffer) return fail("out of memory");
        io = avio_alloc_context(buffer, kIoBufferSize, 0, this, &Impl::readPacket, nullptr, &Impl::seek);
        if (!io) {
            av_free(buffer);
            return fail("out of memory");
        }
        format = avformat_alloc_context();
        if (!format) return fail("out of memory");
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (int r = avformat_open_input(&format, "", nullptr, nullptr); r < 0) {
            // avformat_open_input frees the context on failure.
            format = nullptr;
            return fail("not a movie: " + errorText(r));
        }
        if (int r = avformat_find_stream_info(format, nullptr); r < 0)
            return fail("unreadable stream information: " + errorText(r));

        videoStream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoStream < 0) return fail("no video stream");
        AVStream* vs = format->streams[videoStream];
        const AVCodecParameters* vp = vs->codecpar;
        if (vp->width <= 0 || vp->height <= 0 || uint32_t(vp->width) > kMaxDimension ||
            uint32_t(vp->height) > kMaxDimension)
            return fail("frame size out of range");
        const AVRational rate = av_guess_frame_rate(format, vs, nullptr);
        const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
        if (!(fps > 0.0) || fps > kMaxFrameRate) return fail("frame rate out of range");
        video = openCodec(vs, threads);
        if (!video) return fail("no decoder for the video stream");

        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(vp->format));
        info.alpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
        outFormat = info.alpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
        info.width = uint32_t(vp->width);
        info.height = uint32_t(vp->height);
        info.chromaWidth = (info.width + 1) / 2;
        info.chromaHeight = (info.height + 1) / 2;
        info.frameRate = fps;
        startSeconds = vs->start_time != AV_NOPTS_VALUE ? double(vs->start_time) * av_q2d(vs->time_base) : 0.0;
        double frames = 0.0;
        if (vs->nb_frames > 0) {
            frames = double(vs->nb_frames);
        } else if (vs->duration > 0 && vs->duration != AV_NOPTS_VALUE) {
            frames = std::round(double(vs->duration) * av_q2d(vs->time_base) * fps);
        } else if (format->duration > 0 && format->duration != AV_NOPTS_VALUE) {
            frames = std::round(double(format->duration) / AV_TIME_BASE * fps);
        }
        info.frameCount = uint32_t(std::clamp(frames, 0.0, double(0x7FFFFFFF)));

        for (unsigned i = 0; i < format->nb_streams && trackCount < kMaxSoundTracks; ++i) {
            AVStream* s = format->streams[i];
            if (s->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
            if (s->codecpar->sample_rate <= 0 || s->codecpar->sample_rate > 384000) continue;
            AVCodecContext* ctx = openCodec(s, 1);
            if (!ctx) continue;
            tracks[trackCount].stream = int(i);
            tracks[trackCount].codec = ctx;
            if (trackCount == 0) info.sampleRate = uint32_t(s->codecpar->sample_rate);
            ++trackCount;
        }
        info.soundTracks = uint32_t(trackCount);
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            bool used = int(i) == videoStream;
            for (int t = 0; t < trackCount; ++t) used = used || tracks[t].stream == int(i);
            if (!used) format->streams[i]->discard = AVDISCARD_ALL;
        }

        const AVDictionaryEntry* tag = nullptr;
        while ((tag = av_dict_get(format->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
            info.metadata += std::string(tag->key) + "=" + tag->value + "\n";

        const int bytes = av_image_get_buffer_size(outFormat, vp->width, vp->height, 1);
        if (bytes <= 0) return fail("frame size out of range");
        planes.resize(size_t(bytes));
        av_image_fill_arrays(planePtr, planePitch, planes.data(), outFormat, vp->width, vp->height, 1);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame) return fail("out of memory");
        return true;
    }

    // A decoded video frame into videoOut; false when it is to be skipped.
    bool takeVideo()
    {
        int64_t ts = frame->best_effort_timestamp;
        int64_t number;
        if (ts == AV_NOPTS_VALUE) {
            number = lastNumber + 1;
        } else {
            const AVStream* vs = format->streams[videoStream];
            const double seconds = double(ts) * av_q2d(vs->time_base) - startSeconds;
            number = std::llround(seconds * info.frameRate);
        }
        if (number < 0) number = 0;
        if (number > 0x7FFFFFFF) number = 0x7FFFFFFF;
        lastNumber = number;
        if (uint32_t(number) < skipBefore) return false;

        MovieVideoFrame out;
        out.number = uint32_t(number);
        if (frame->format == outFormat && frame->width == int(info.width) && frame->height == int(info.height)) {
            for (int i = 0; i < (info.alpha ? 4 : 3); ++i) {
                if (frame->linesize[i] <= 0) return false;
                out.planes[i] = frame->data[i];
                out.pitches[i] = uint32_t(frame->linesize[i]);
            }
        } else {
            const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
            if (!desc || frame->width <= 0 || frame->height <= 0 || uint32_t(frame->width) > kMaxDimension ||
                uint32_t(frame->height) > kMaxDimension)
                return false;
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                          int(info.width), int(info.height), outFormat, SWS_BILINEAR, nullptr,
                                          nullptr, nullptr);
            if (!scaler) return false;
            if (sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planePtr, planePitch) <= 0)
                return false;
            // A frame without alpha in a movie with alpha is opaque.
            if (info.alpha && !(desc->flags & AV_PIX_FMT_FLAG_ALPHA))
                std::memset(planePtr[3], 0xFF, size_t(planePitch[3]) * info.height);
            for (int i = 0; i < (info.alpha ? 4 : 3); ++i) {
                out.planes[i] = planePtr[i];
                out.pitches[i] = uint32_t(planePitch[i]);
            }
        }
        videoOut = out;
        return true;
    }

    // A decoded sound frame of a track into soundOut; false when skipped.
    bool takeSound(SoundTrack& t, uint32_t index)
    {
        if (frame->sample_rate <= 0 || frame->nb_samples <= 0 || frame->ch_layout.nb_channels <= 0) return false;
        if (!t.resampler || av_channel_layout_compare(&t.inLayout, &frame->ch_layout) != 0 ||
            t.inFormat != frame->format || t.inRate != frame->sample_rate) {
            swr_free(&t.resampler);
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            const int outRate = int(info.sampleRate);
            if (swr_alloc_set_opts2(&t.resampler, &stereo, AV_SAMPLE_FMT_S16, outRate, &frame->ch_layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
                swr_init(t.resampler) < 0) {
                swr_free(&t.resampler);
                return false;
            }
            av_channel_layout_uninit(&t.inLayout);
            av_channel_layout_copy(&t.inLayout, &frame->ch_layout);
            t.inFormat = frame->format;
            t.inRate = frame->sample_rate;
        }
        const int capacity = swr_get_out_samples(t.resampler, frame->nb_samples);
        if (capacity <= 0) return false;
        samples.resize(size_t(capacity) * 2);
        auto* out = reinterpret_cast<uint8_t*>(samples.data());
        const int got = swr_convert(t.resampler, &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                    frame->nb_samples);
        if (got <= 0) return false;

        const AVStream* s = format->streams[t.stream];
        double time = frame->best_effort_timestamp != AV_NOPTS_VALUE
                          ? double(frame->best_effort_timestamp) * av_q2d(s->time_base) - startSeconds
                          : 0.0;
        uint32_t offset = 0;
        uint32_t count = uint32_t(got);
        if (time < soundSkipBefore) {
            const double drop = (soundSkipBefore - time) * info.sampleRate;
            if (drop >= double(count)) return false;
            offset = uint32_t(drop);
            count -= offset;
            time = soundSkipBefore;
        }
        soundOut = MovieSoundBlock{index, time, samples.data() + size_t(offset) * 2, count};
        return true;
    }

    enum class Pull { Got, Again, Drained, Failed };

    Pull pullVideo()
    {
        if (videoDrained) return Pull::Drained;
        for (;;) {
            const int r = avcodec_receive_frame(video, frame);
            if (r == AVERROR(EAGAIN)) return Pull::Again;
            if (r == AVERROR_EOF) {
                videoDrained = true;
                return Pull::Drained;
            }
            if (r < 0) return Pull::Failed;
            const bool taken = takeVideo();
            av_frame_unref(frame);
            if (taken) return Pull::Got;
        }
    }

    Pull pullSound(int index)
    {
        SoundTrack& t = tracks[index];
        if (t.drained) return Pull::Drained;
        for (;;) {
            const int r = avcodec_receive_frame(t.codec, frame);
            if (r == AVERROR(EAGAIN)) return Pull::Again;
            if (r == AVERROR_EOF) {
                t.drained = true;
                return Pull::Drained;
            }
            if (r < 0) return Pull::Failed;
            const bool taken = takeSound(t, uint32_t(index));
            av_frame_unref(frame);
            if (taken) return Pull::Got;
        }
    }

    bool badPacket(const std::string& why)
    {
        if (++badPackets >= kMaxBadPackets) {
            error = why;
            return false;
        }
        return true;
    }

    Result decodeNext()
    {
        if (!format) {
            error = "not open";
            return Result::Error;
        }
        for (;;) {
            bool failed = false;
            switch (pullVideo()) {
            case Pull::Got: badPackets = 0; return Result::Video;
            case Pull::Failed:
                if (!badPacket("undecodable video")) return Result::Error;
                failed = true;
                break;
            default: break;
            }
            for (int i = 0; i < trackCount; ++i) {
                const Pull p = pullSound(i);
                if (p == Pull::Got) return Result::Sound;
                if (p == Pull::Failed) {
                    if (!badPacket("undecodable sound")) return Result::Error;
                    failed = true;
                }
            }
            // Once the input has ended the decoders only drain: a pass that
            // gave nothing (and failed nowhere) is the end.
            if (inputEnded) {
                if (failed) continue;
                return Result::End;
            }
            const int r = av_read_frame(format, packet);
            if (r == AVERROR_EOF || (r < 0 && avio_feof(io))) {
                inputEnded = true;
                avcodec_send_packet(video, nullptr);
                for (int i = 0; i < trackCount; ++i) avcodec_send_packet(tracks[i].codec, nullptr);
                continue;
            }
            if (r < 0) {
                if (r == AVERROR(EAGAIN)) continue;
                if (!badPacket("unreadable data: " + errorText(r))) return Result::Error;
                continue;
            }
            AVCodecContext* target = nullptr;
            if (packet->stream_index == videoStream) target = video;
            for (int i = 0; i < trackCount; ++i)
                if (packet->stream_index == tracks[i].stream) target = tracks[i].codec;
            if (target) {
                const int s = avcodec_send_packet(target, packet);
                if (s < 0 && s != AVERROR(EAGAIN) && s != AVERROR_EOF) {
                    av_packet_unref(packet);
                    if (!badPacket("undecodable data: " + errorText(s))) return Result::Error;
                    continue;
                }
            }
            av_packet_unref(packet);
        }
    }

    bool seekToFrame(uint32_t target)
    {
        if (!format) return fail("not open");
        const AVStream* vs = format->streams[videoStream];
        const int64_t start = vs->start_time != AV_NOPTS_VALUE ? vs->start_time : 0;
        const int64_t ts =
            start + av_rescale_q(int64_t(std::llround(double(target) / info.frameRate * AV_TIME_BASE)),
                                 AVRational{1, AV_TIME_BASE}, vs->time_base);
        int r = av_seek_frame(format, videoStream, ts, AVSEEK_FLAG_BACKWARD);
        if (r < 0) r = av_seek_frame(format, videoStream, start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        if (r < 0) r = avformat_seek_file(format, -1, INT64_MIN, 0, INT64_MAX, 0);
        if (r < 0) return fail("cannot seek: " + errorText(r));
        avcodec_flush_buffers(video);
        for (int i = 0; i < trackCount; ++i) {
            avcodec_flush_buffers(tracks[i].codec);
            tracks[i].drained = false;
        }
        inputEnded = false;
        videoDrained = false;
        badPackets = 0;
        lastNumber = -1;
        skipBefore = target;
        soundSkipBefore = double(target) / info.frameRate;
        return true;
    }
};

MovieDecoder::MovieDecoder() : impl_(std::make_unique<Impl>()) {}
MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::open(const MovieByteSource& source)
{
    if (impl_->open(source)) return true;
    std::string why = impl_->error;
    impl_->close();
    impl_->error = why;
    return false;
}
void MovieDecoder::close() { impl_->close(); }
bool MovieDecoder::isOpen() const { return impl_->format != nullptr; }
const MovieStreamInfo& MovieDecoder::info() const { return impl_->info; }
void MovieDecoder::setThreadCount(int count) { impl_->threads = std::max(0, count); }
MovieDecoder::Result MovieDecoder::decodeNext() { return impl_->decodeNext(); }
const MovieVideoFrame& MovieDecoder::video() const { return impl_->videoOut; }
const MovieSoundBlock& MovieDecoder::sound() const { return impl_->soundOut; }
bool MovieDecoder::seekToFrame(uint32_t frame) { return impl_->seekToFrame(frame); }
const std::string& MovieDecoder::error() const { return impl_->error; }

}  // namespace platform
