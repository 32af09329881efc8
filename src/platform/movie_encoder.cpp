#include "platform/movie_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

uint8_t lumaOfFrame(uint32_t frame) { return uint8_t(28 + (frame * 13) % 200); }
uint8_t alphaOfFrame(uint32_t frame) { return uint8_t(255 - (frame * 17) % 200); }

namespace {

// A growing, seekable memory file.
struct MemoryFile {
    std::vector<uint8_t>* bytes;
    size_t position = 0;
};

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int writeBytes(void* opaque, const uint8_t* data, int size)
#else
int writeBytes(void* opaque, uint8_t* data, int size)
#endif
{
    auto* f = static_cast<MemoryFile*>(opaque);
    if (size < 0) return AVERROR(EINVAL);
    if (f->position + size_t(size) > f->bytes->size()) f->bytes->resize(f->position + size_t(size));
    std::memcpy(f->bytes->data() + f->position, data, size_t(size));
    f->position += size_t(size);
    return size;
}

int64_t seekBytes(void* opaque, int64_t offset, int whence)
{
    auto* f = static_cast<MemoryFile*>(opaque);
    whence &= ~AVSEEK_FORCE;
    int64_t target;
    switch (whence) {
    case AVSEEK_SIZE: return int64_t(f->bytes->size());
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = int64_t(f->position) + offset; break;
    case SEEK_END: target = int64_t(f->bytes->size()) + offset; break;
    default: return AVERROR(EINVAL);
    }
    if (target < 0) return AVERROR(EINVAL);
    f->position = size_t(target);
    return target;
}

struct Encoder {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    AVCodecContext* sound[2] = {};
    AVStream* soundStream[2] = {};
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::string error;

    ~Encoder()
    {
        avcodec_free_context(&video);
        for (auto*& s : sound) avcodec_free_context(&s);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        avformat_free_context(format);
    }

    bool fail(const std::string& why)
    {
        error = why;
        return false;
    }

    bool drain(AVCodecContext* ctx, AVStream* stream)
    {
        for (;;) {
            const int r = avcodec_receive_packet(ctx, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return fail("encoding failed");
            av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return fail("writing failed");
        }
    }

    bool send(AVCodecContext* ctx, AVStream* stream, AVFrame* f)
    {
        if (avcodec_send_frame(ctx, f) < 0) return fail("encoding failed");
        return drain(ctx, stream);
    }
};

}  // namespace

bool encodeMovie(const MovieEncodeSpec& spec, std::vector<uint8_t>& out, std::string* error)
{
    av_log_set_level(AV_LOG_FATAL);
    out.clear();
    Encoder e;
    auto finish = [&](bool ok) {
        if (!ok && error) *error = e.error;
        if (!ok) out.clear();
        return ok;
    };
    if (spec.width == 0 || spec.height == 0 || spec.frameRate == 0 || spec.soundTracks > 2 ||
        (spec.soundTracks && spec.sampleRate == 0))
        return finish(e.fail("bad movie description"));
    const std::string container = spec.container.empty() ? "matroska" : spec.container;
    const std::string codecName = spec.videoCodec.empty() ? (spec.alpha ? "ffv1" : "mpeg4") : spec.videoCodec;
    if (avformat_alloc_output_context2(&e.format, nullptr, container.c_str(), nullptr) < 0 || !e.format)
        return finish(e.fail("unknown container " + container));

    MemoryFile file{&out};
    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    if (!buffer) return finish(e.fail("out of memory"));
    e.io = avio_alloc_context(buffer, kBufferSize, 1, &file, nullptr, &writeBytes, &seekBytes);
    if (!e.io) {
        av_free(buffer);
        return finish(e.fail("out of memory"));
    }
    e.format->pb = e.io;
    e.format->flags |= AVFMT_FLAG_CUSTOM_IO;

    const AVCodec* vc = avcodec_find_encoder_by_name(codecName.c_str());
    if (!vc) return finish(e.fail("no encoder " + codecName));
    e.video = avcodec_alloc_context3(vc);
    e.videoStream = avformat_new_stream(e.format, nullptr);
    if (!e.video || !e.videoStream) return finish(e.fail("out of memory"));
    e.video->width = int(spec.width);
    e.video->height = int(spec.height);
    e.video->time_base = AVRational{1, int(spec.frameRate)};
    e.video->framerate = AVRational{int(spec.frameRate), 1};
    e.video->pix_fmt = spec.alpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
    e.video->gop_size = 4;
    e.video->max_b_frames = 0;
    e.video->thread_count = 1;
    if (codecName == "mpeg4" || codecName == "mpeg2video" || codecName == "mpeg1video") {
        e.video->flags |= AV_CODEC_FLAG_QSCALE;
        e.video->global_quality = FF_QP2LAMBDA * 2;
    }
    if (spec.cameraLike) {
        e.video->gop_size = int(spec.frameRate) * 2;
        e.video->max_b_frames = 3;
    }
    if (codecName == "libx264")
        av_opt_set(e.video->priv_data, "preset", spec.x264Preset.empty() ? "ultrafast" : spec.x264Preset.c_str(), 0);
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(e.video, vc, nullptr) < 0) return finish(e.fail("cannot open encoder " + codecName));
    if (avcodec_parameters_from_context(e.videoStream->codecpar, e.video) < 0) return finish(e.fail("bad stream"));
    e.videoStream->time_base = e.video->time_base;
    e.videoStream->avg_frame_rate = e.video->framerate;

    const AVCodec* ac = spec.soundTracks ? avcodec_find_encoder_by_name("pcm_s16le") : nullptr;
    for (uint32_t t = 0; t < spec.soundTracks; ++t) {
        if (!ac) return finish(e.fail("no sound encoder"));
        AVCodecContext*& ctx = e.sound[t];
        ctx = avcodec_alloc_context3(ac);
        e.soundStream[t] = avformat_new_stream(e.format, nullptr);
        if (!ctx || !e.soundStream[t]) return finish(e.fail("out of memory"));
        ctx->sample_fmt = AV_SAMPLE_FMT_S16;
        ctx->sample_rate = int(spec.sampleRate);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&ctx->ch_layout, &stereo);
        ctx->time_base = AVRational{1, int(spec.sampleRate)};
        if (e.format->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(ctx, ac, nullptr) < 0) return finish(e.fail("cannot open the sound encoder"));
        if (avcodec_parameters_from_context(e.soundStream[t]->codecpar, ctx) < 0)
            return finish(e.fail("bad stream"));
        e.soundStream[t]->time_base = ctx->time_base;
    }

    if (avformat_write_header(e.format, nullptr) < 0) return finish(e.fail("cannot write the header"));
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.frame || !e.packet) return finish(e.fail("out of memory"));

    int64_t samplesWritten = 0;
    for (uint32_t n = 0; n < spec.frames; ++n) {
        av_frame_unref(e.frame);
        e.frame->format = e.video->pix_fmt;
        e.frame->width = e.video->width;
        e.frame->height = e.video->height;
        if (av_frame_get_buffer(e.frame, 0) < 0) return finish(e.fail("out of memory"));
        const int planes = spec.alpha ? 4 : 3;
        for (int p = 0; p < planes; ++p) {
            const int rows = (p == 1 || p == 2) ? (e.frame->height + 1) / 2 : e.frame->height;
            const uint8_t value = p == 0 ? lumaOfFrame(n) : p == 3 ? alphaOfFrame(n) : uint8_t(128);
            for (int y = 0; y < rows; ++y) {
                uint8_t* row = e.frame->data[p] + size_t(y) * size_t(e.frame->linesize[p]);
                std::memset(row, value, size_t(e.frame->linesize[p]));
                if (!spec.detailed || p == 3) continue;
                const int columns = (p == 1 || p == 2) ? (e.frame->width + 1) / 2 : e.frame->width;
                for (int x = 0; x < columns; ++x) {
                    const uint32_t wave = uint32_t(x + 2 * int(n)) * 7u ^ uint32_t(y + int(n)) * 13u;
                    uint32_t v = value / 2u + (wave & 127u);
                    if (spec.cameraLike) {
                        // Sensor-like noise of a few levels, different every frame.
                        uint32_t h = (uint32_t(x) * 0x9E3779B1u) ^ (uint32_t(y) * 0x85EBCA77u) ^ (n * 0xC2B2AE3Du);
                        h ^= h >> 15;
                        h *= 0x2C1B3C6Du;
                        h ^= h >> 12;
                        v += h & 15u;
                    }
                    row[x] = uint8_t(std::min(255u, v));
                }
            }
        }
        e.frame->pts = n;
        if (!e.send(e.video, e.videoStream, e.frame)) return finish(false);

        // Sound up to the end of this frame.
        const int64_t until = int64_t(n + 1) * spec.sampleRate / spec.frameRate;
        const int count = int(until - samplesWritten);
        for (uint32_t t = 0; t < spec.soundTracks && count > 0; ++t) {
            av_frame_unref(e.frame);
            e.frame->format = AV_SAMPLE_FMT_S16;
            e.frame->sample_rate = int(spec.sampleRate);
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            av_channel_layout_copy(&e.frame->ch_layout, &stereo);
            e.frame->nb_samples = count;
            if (av_frame_get_buffer(e.frame, 0) < 0) return finish(e.fail("out of memory"));
            auto* s = reinterpret_cast<int16_t*>(e.frame->data[0]);
            const double step = 2.0 * M_PI * 440.0 * (t + 1) / spec.sampleRate;
            for (int i = 0; i < count; ++i) {
                const auto v = int16_t(std::lround(8000.0 * std::sin(step * double(samplesWritten + i))));
                s[2 * i] = s[2 * i + 1] = v;
            }
            e.frame->pts = samplesWritten;
            if (!e.send(e.sound[t], e.soundStream[t], e.frame)) return finish(false);
        }
        if (count > 0) samplesWritten = until;
    }
    if (!e.send(e.video, e.videoStream, nullptr)) return finish(false);
    for (uint32_t t = 0; t < spec.soundTracks; ++t)
        if (!e.send(e.sound[t], e.soundStream[t], nullptr)) return finish(false);
    if (av_write_trailer(e.format) < 0) return finish(e.fail("cannot write the trailer"));
    avio_flush(e.io);
    return finish(true);
}

}  // namespace platform
