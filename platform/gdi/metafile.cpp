// Metafiles: a metafile DC keeps the calls made on it (with copies of the
// objects selected into it) and playback makes the same calls on the
// target, inside a saved state so that the target's clip, origins and
// selections come back afterwards.
#include "platform/gdi/gdi_internal.h"

namespace kestrova::gdi {

// The recorded calls in the order they were made. Each closure receives its target DC at playback,
// so one recording can be played on different targets.
struct Metafile {
    std::vector<std::function<void(HDC)>> calls;
};

namespace {

struct MetafileObject : Object {
    MetafileObject() : Object(Kind::metafile) {}
    // Shared so that a running playback keeps the calls alive even if the metafile handle is
    // deleted meanwhile.
    std::shared_ptr<Metafile> data;
    bool enhanced = false;
};

// The state of one running playback. The two points are the origins at its start, with the
// requested offset already in the viewport, and absolute origin calls in the recording are
// measured from them.
struct Playback {
    HDC target = nullptr;
    POINT viewport{};
    POINT window{};
    std::vector<HGDIOBJ> objects;  // made for the recording's selections
};
// One per thread, pointing at a Playback on the stack of play(), and null outside playback.
thread_local Playback* g_playback = nullptr;

// The new DC starts with the stock objects selected. GetStockObject takes the drawing mutex again
// here, which works because that mutex is recursive.
HDC create_metafile_dc(bool enhanced) {
    Guard g(gdi_mutex());
    auto dc = std::make_unique<Dc>();
    dc->type = DcType::metafile;
    dc->enhanced = enhanced;
    dc->s.pen = GetStockObject(BLACK_PEN);
    dc->s.brush = GetStockObject(WHITE_BRUSH);
    dc->s.font = GetStockObject(SYSTEM_FONT);
    dc->s.palette = GetStockObject(DEFAULT_PALETTE);
    dc->recording = std::make_shared<Metafile>();
    return static_cast<HDC>(register_object(std::move(dc)));
}

// Turns a recording DC into a metafile handle and uses up the DC. A handle of the wrong kind,
// plain or enhanced, is refused and left alive.
void* close_metafile_dc(HDC hdc, bool enhanced) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || dc->type != DcType::metafile || dc->enhanced != enhanced) return nullptr;
    auto m = std::make_unique<MetafileObject>();
    // The recording has to be taken over before destroy_object, which frees the DC that dc points
    // to.
    m->data = dc->recording;
    m->enhanced = enhanced;
    destroy_object(hdc);
    return register_object(std::move(m));
}

// Looks everything up under the lock, then runs the calls without holding it, relying on its own
// share of the recording.
BOOL play(HDC hdc, void* handle, bool enhanced, POINT at) {
    std::shared_ptr<Metafile> data;
    Playback pb;
    {
        Guard g(gdi_mutex());
        auto* m = find<MetafileObject>(handle, Kind::metafile);
        Dc* dc = find_dc(hdc);
        if (!m || !dc || m->enhanced != enhanced) return FALSE;
        data = m->data;
        pb.target = hdc;
        // With a viewport origin of 10 and an offset of 5 the base is 15, so a recorded absolute
        // origin of 3 ends up at 18.
        pb.viewport = POINT{dc->s.viewport_org.x + at.x, dc->s.viewport_org.y + at.y};
        pb.window = dc->s.window_org;
    }
    int saved = SaveDC(hdc);
    if (at.x || at.y) OffsetViewportOrgEx(hdc, at.x, at.y, nullptr);
    // Restoring the previous pointer afterwards lets a recorded call start another playback
    // without losing the outer one's state.
    Playback* outer = g_playback;
    g_playback = &pb;
    for (const auto& call : data->calls) call(hdc);
    g_playback = outer;
    RestoreDC(hdc, saved);
    // Comes after RestoreDC, so the target has its former selections back before the temporary
    // objects are deleted.
    for (HGDIOBJ o : pb.objects) DeleteObject(o);
    return TRUE;
}

}  // namespace

// True means the call was stored. A null or non-metafile DC gives false and the closure is
// dropped.
bool record_call(Dc* dc, std::function<void(HDC)> call) {
    if (!dc || dc->type != DcType::metafile) return false;
    dc->recording->calls.push_back(std::move(call));
    return true;
}

void record_select(Dc* dc, Object* o) {
    if (!dc || dc->type != DcType::metafile) return;
    // Selects an object made during playback and queues it for deletion when the playback ends. If
    // creation failed, the target keeps its current selection.
    auto keep = [](HGDIOBJ made, HDC t) {
        if (!made) return;
        SelectObject(t, made);
        if (g_playback) g_playback->objects.push_back(made);
    };
    // A handle is the object's own address and stock objects are not deleted, so the bare pointer
    // is still valid at playback.
    if (o->stock) {
        void* h = o;
        record_call(dc, [h](HDC t) { SelectObject(t, h); });
        return;
    }
    switch (o->kind) {
        case Kind::pen: {
            // Copied by value, because the program may delete its pen before the recording is
            // played.
            LOGPEN lp = static_cast<Pen*>(o)->log;
            record_call(dc, [lp, keep](HDC t) { keep(CreatePenIndirect(&lp), t); });
            break;
        }
        case Kind::brush: {
            auto* b = static_cast<Brush*>(o);
            LOGBRUSH lb = b->log;
            // For a pattern brush lbHatch names the original bitmap, which may be gone by
            // playback. The brush is rebuilt from the shared pixel copy instead.
            std::shared_ptr<Pattern> pattern = b->pattern;
            record_call(dc, [lb, pattern, keep](HDC t) {
                if (!pattern) {
                    keep(CreateBrushIndirect(&lb), t);
                    return;
                }
                Guard g(gdi_mutex());
                auto copy = std::make_unique<Brush>();
                copy->log = lb;
                copy->pattern = pattern;
                keep(register_object(std::move(copy)), t);
            });
            break;
        }
        case Kind::font: {
            LOGFONTA lf = static_cast<Font*>(o)->log;
            record_call(dc, [lf, keep](HDC t) { keep(CreateFontIndirectA(&lf), t); });
            break;
        }
        default: break;
    }
}

// Offsets are applied as they are, and so are absolute origins outside a playback on this target.
// During one, absolute origins are added to its starting origins, so the recording stays where it
// was placed instead of jumping to the device origin.
void playback_origin(HDC target, bool viewport, int x, int y, bool relative) {
    if (relative || !g_playback || g_playback->target != target) {
        if (viewport) relative ? OffsetViewportOrgEx(target, x, y, nullptr) : SetViewportOrgEx(target, x, y, nullptr);
        else relative ? OffsetWindowOrgEx(target, x, y, nullptr) : SetWindowOrgEx(target, x, y, nullptr);
        return;
    }
    if (viewport) SetViewportOrgEx(target, g_playback->viewport.x + x, g_playback->viewport.y + y, nullptr);
    else SetWindowOrgEx(target, g_playback->window.x + x, g_playback->window.y + y, nullptr);
}

void set_metafile_attribute_dc(HDC metafile_dc, HDC attribute_dc) {
    Guard g(gdi_mutex());
    if (Dc* dc = find_dc(metafile_dc)) dc->attribute_dc = attribute_dc;
}

}  // namespace kestrova::gdi

using namespace kestrova::gdi;

HDC CreateMetaFileA(LPCSTR file) {
    if (file) return nullptr;  // disk metafiles are not served
    return create_metafile_dc(false);
}

HMETAFILE CloseMetaFile(HDC hdc) { return static_cast<HMETAFILE>(close_metafile_dc(hdc, false)); }

BOOL PlayMetaFile(HDC hdc, HMETAFILE mf) { return play(hdc, mf, false, POINT{}); }

// The way to free a metafile, since DeleteObject refuses this kind.
BOOL DeleteMetaFile(HMETAFILE mf) {
    Guard g(gdi_mutex());
    Object* o = find_object(mf);
    if (!o || o->kind != Kind::metafile) return FALSE;
    destroy_object(mf);
    return TRUE;
}

HDC CreateEnhMetaFileA(HDC, LPCSTR file, const RECT*, LPCSTR) {
    if (file) return nullptr;
    return create_metafile_dc(true);
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc) { return static_cast<HENHMETAFILE>(close_metafile_dc(hdc, true)); }

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE mf, const RECT* rect) {
    // The rectangle's left and top become the playback offset; without a rectangle the picture is
    // played at the target's current origin.
    POINT at = rect ? POINT{rect->left, rect->top} : POINT{};
    return play(hdc, mf, true, at);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE mf) { return DeleteMetaFile(reinterpret_cast<HMETAFILE>(mf)); }
