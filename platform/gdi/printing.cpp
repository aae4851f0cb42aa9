// Printing to PDF: each page is a 32-bit top-down DIB section selected into
// a memory DC; EndPage keeps a copy of its pixels, EndDoc lays the copies
// out as PDF pages of 612 x 792 points with cairo.
#include "platform/gdi/printing.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

#include "platform/fs/user_folders.h"
#include "platform/ui/display_mode.h"

namespace kestrova::gdi {

namespace {

// Holds one Job for each printer DC, from create_printer_dc to forget_printer_dc, and turns its
// drawn pages into a PDF. StartDocA opens a document, StartPage whitens the one shared bitmap,
// ordinary drawing fills it, EndPage stores its pixels and EndDoc takes the stored pages away to
// deliver them. The open and in_page flags enforce that order. The map and the jobs in it are
// guarded by jobs_lock, while the slow work of writing and printing runs on a separate Job with
// the lock released.
struct Job {
    PrinterChoice choice;
    HBITMAP page = nullptr;
    // The bitmap the DC held at first; it has to go back in before page can be deleted.
    HGDIOBJ previous = nullptr;
    // Points into the pixel memory of page and is valid only as long as that bitmap exists.
    uint32_t* bits = nullptr;
    bool open = false;      // between StartDoc and EndDoc/AbortDoc
    bool in_page = false;   // between StartPage and EndPage
    std::string title;
    // One full copy for each finished page: 2550 * 3300 pixels of 4 bytes, about 33.7 million
    // bytes, kept until EndDoc or AbortDoc.
    std::vector<std::vector<uint32_t>> pages;
    int number = 0;
};

// A static inside a function is built on first use, so the lock and the map below do not depend on
// the initialisation order of other files.
std::mutex& jobs_lock() {
    static std::mutex m;
    return m;
}
std::map<HDC, std::unique_ptr<Job>>& jobs() {
    static std::map<HDC, std::unique_ptr<Job>> j;
    return j;
}

// The caller must hold jobs_lock, and may use the pointer only while holding it, since
// forget_printer_dc can remove the job at any other time.
Job* job_of(HDC hdc) {
    auto it = jobs().find(hdc);
    return it == jobs().end() ? nullptr : it->second.get();
}

// An unset and an empty variable both give an empty string, which deliver and printer_destinations
// take to mean the print system.
std::string print_folder() {
    const char* dir = std::getenv("KESTROVA_PRINT_DIR");
    return dir && *dir ? dir : "";
}

// The document name's last component, with what a file name cannot hold
// replaced: the PDF written into the print folder is named after it.
std::string file_name_of(const std::string& title) {
    // Example: "C:\docs\a?b.txt" is cut to "a?b.txt", becomes "a_b.txt" and is returned as
    // "a_b.txt.pdf". The old extension stays.
    std::string base = title;
    const size_t cut = base.find_last_of("\\/");
    if (cut != std::string::npos) base = base.substr(cut + 1);
    for (char& c : base)
        if (c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' ||
            static_cast<unsigned char>(c) < 32)
            c = '_';
    // An empty title, one ending in a slash, or a bare dot name would give no usable file name.
    if (base.empty() || base == "." || base == "..") base = "document";
    return base + ".pdf";
}

bool write_pdf(const Job& job, const std::string& path) {
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 612.0, 792.0);
    // Cairo returns an error surface rather than null, so it still has to be destroyed.
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pdf);
        return false;
    }
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, job.title.c_str());
    cairo_t* cr = cairo_create(pdf);
    const int stride = kPrinterPageWidth * 4;
    for (const std::vector<uint32_t>& page : job.pages) {
        // The DIB's 32-bit pixels are 0x00RRGGBB words: cairo's RGB24.
        cairo_surface_t* image = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(page.data())), CAIRO_FORMAT_RGB24,
            kPrinterPageWidth, kPrinterPageHeight, stride);
        // Save and restore keep the scale from piling up: without them the second page would be
        // drawn at 0.24 * 0.24. The scale itself takes 2550 pixels to 2550 * 72 / 300 = 612 points
        // and 3300 to 792.
        cairo_save(cr);
        cairo_scale(cr, 72.0 / kPrinterDpi, 72.0 / kPrinterDpi);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_show_page(cr);
        cairo_surface_destroy(image);
    }
    cairo_destroy(cr);
    // Finishing writes out the rest of the file, so the status is read after it and before the
    // surface is destroyed; a late write error would otherwise be missed.
    cairo_surface_finish(pdf);
    const bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf);
    return ok;
}

// With a print folder set the PDF stays there and neither the destination nor the copies are used.
// Otherwise the process id and job number keep the temporary name distinct between programs and
// between jobs.
bool deliver(const Job& job) {
    const std::string folder = print_folder();
    if (!folder.empty()) return write_pdf(job, (std::filesystem::path(folder) / file_name_of(job.title)).string());
    // A file of our own in the runtime folder, gone once the print system
    // has its copy.
    const std::string path = (std::filesystem::path(kestrova::user_runtime_folder()) /
                              ("print-" + std::to_string(::getpid()) + "-" + std::to_string(job.number) + ".pdf"))
                                 .string();
    bool ok = write_pdf(job, path);
    if (ok) {
        cups_option_t* options = nullptr;
        int count = cupsAddOption("copies", std::to_string(std::max(1, job.choice.copies)).c_str(), 0, &options);
        // cupsPrintFile returns the print job's id, or 0 on failure. A copies value below 1 has
        // been raised to 1 above.
        ok = cupsPrintFile(job.choice.destination.c_str(), path.c_str(), job.title.c_str(), count, options) > 0;
        cupsFreeOptions(count, options);
    }
    std::error_code ec;
    // Runs after a failed write too, to remove a partial file. The error_code form does not throw,
    // and a failed removal does not alter the result.
    std::filesystem::remove(path, ec);
    return ok;
}

// White in the 0x00RRGGBB layout. All pages share one bitmap, so without this a page would still
// show the one before.
void clear_page(Job& job) {
    if (job.bits) std::fill(job.bits, job.bits + size_t{kPrinterPageWidth} * kPrinterPageHeight, 0x00FFFFFFu);
}

}  // namespace

std::vector<std::string> printer_destinations() {
    if (const std::string folder = print_folder(); !folder.empty()) return {folder};
    std::vector<std::string> names;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests(&dests);
    for (int i = 0; i < n; ++i) {
        // The default goes to the front and the rest keep their order. The names are copied into
        // strings before cupsFreeDests releases the originals.
        if (dests[i].is_default)
            names.insert(names.begin(), dests[i].name);
        else
            names.push_back(dests[i].name);
    }
    cupsFreeDests(n, dests);
    return names;
}

// The lock is taken only once the page is complete, to enter the job in the map. On failure what
// was made so far is released and nothing is registered.
HDC create_printer_dc(const PrinterChoice& choice) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kPrinterPageWidth;
    info.bmiHeader.biHeight = -kPrinterPageHeight;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP page = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!page || !bits) {
        if (page) DeleteObject(page);
        DeleteDC(dc);
        return nullptr;
    }
    auto job = std::make_unique<Job>();
    job->choice = choice;
    job->page = page;
    job->bits = static_cast<uint32_t*>(bits);
    job->previous = SelectObject(dc, page);
    clear_page(*job);
    std::lock_guard g(jobs_lock());
    jobs()[dc] = std::move(job);
    return dc;
}

// Returns false and leaves value untouched when the DC is not a printer's, so the caller can
// answer in another way. An index not listed still returns true, with 0.
bool printer_device_caps(HDC hdc, int index, int* value) {
    std::lock_guard g(jobs_lock());
    if (!job_of(hdc)) return false;
    switch (index) {
        case HORZRES:
        case PHYSICALWIDTH: *value = kPrinterPageWidth; break;
        case VERTRES:
        case PHYSICALHEIGHT: *value = kPrinterPageHeight; break;
        case LOGPIXELSX:
        case LOGPIXELSY: *value = kPrinterDpi; break;
        case PHYSICALOFFSETX:
        case PHYSICALOFFSETY: *value = 0; break;
        // Pixels to whole millimetres, rounded down: 2550 * 254 / 3000 gives 215, and the height
        // below gives 279.
        case HORZSIZE: *value = kPrinterPageWidth * 254 / (kPrinterDpi * 10); break;
        case VERTSIZE: *value = kPrinterPageHeight * 254 / (kPrinterDpi * 10); break;
        case BITSPIXEL: *value = 32; break;
        case PLANES: *value = 1; break;
        case TECHNOLOGY: *value = 2; break;  // DT_RASPRINTER
        case SIZEPALETTE:
        case NUMRESERVED: *value = 0; break;
        default: *value = 0; break;
    }
    return true;
}

// Takes the job out of the map under the lock and makes the GDI calls after it. The DC must still
// exist, because its first bitmap is selected back before the page is deleted. Pages not yet
// delivered are dropped.
void forget_printer_dc(HDC hdc) {
    std::unique_ptr<Job> job;
    {
        std::lock_guard g(jobs_lock());
        auto it = jobs().find(hdc);
        if (it == jobs().end()) return;
        job = std::move(it->second);
        jobs().erase(it);
    }
    SelectObject(hdc, job->previous);
    DeleteObject(job->page);
}

}  // namespace kestrova::gdi

using kestrova::gdi::Job;

int StartDocA(HDC hdc, const DOCINFOA* info) {
    static int next_number = 0;
    std::lock_guard g(kestrova::gdi::jobs_lock());
    Job* job = kestrova::gdi::job_of(hdc);
    if (!job || job->open) return SP_ERROR;
    job->open = true;
    job->pages.clear();
    // Only the document name is read from info; without one the title is empty and the PDF in a
    // print folder is called document.pdf.
    job->title = info && info->lpszDocName ? info->lpszDocName : "";
    // The shared counter is protected by jobs_lock and raised before use, so the first job is
    // number 1.
    job->number = ++next_number;
    return job->number;
}

int StartPage(HDC hdc) {
    std::lock_guard g(kestrova::gdi::jobs_lock());
    Job* job = kestrova::gdi::job_of(hdc);
    if (!job || !job->open || job->in_page) return SP_ERROR;
    job->in_page = true;
    // Also wipes whatever was drawn on the DC before StartPage.
    kestrova::gdi::clear_page(*job);
    return 1;
}

int EndPage(HDC hdc) {
    // Drawing calls may be batched; the flush makes them reach the bitmap's memory before it is
    // read directly below.
    GdiFlush();
    std::lock_guard g(kestrova::gdi::jobs_lock());
    Job* job = kestrova::gdi::job_of(hdc);
    if (!job || !job->in_page) return SP_ERROR;
    job->in_page = false;
    job->pages.emplace_back(job->bits, job->bits + size_t{kestrova::gdi::kPrinterPageWidth} *
                                                       kestrova::gdi::kPrinterPageHeight);
    return 1;
}

int EndDoc(HDC hdc) {
    Job done;
    {
        std::lock_guard g(kestrova::gdi::jobs_lock());
        Job* job = kestrova::gdi::job_of(hdc);
        if (!job || !job->open) return SP_ERROR;
        job->open = false;
        // A page still open at this point is not stored: only pages closed with EndPage are
        // printed.
        job->in_page = false;
        done.choice = job->choice;
        done.title = job->title;
        done.number = job->number;
        done.pages = std::move(job->pages);
        // A moved-from vector has no specified content, so it is cleared before the DC's next
        // document.
        job->pages.clear();
    }
    // A document without pages counts as success and produces no PDF.
    if (done.pages.empty()) return 1;
    return kestrova::gdi::deliver(done) ? 1 : SP_ERROR;
}

// Succeeds on a printer DC even when no document is open. The DC and its bitmap remain, so
// StartDocA can follow.
int AbortDoc(HDC hdc) {
    std::lock_guard g(kestrova::gdi::jobs_lock());
    Job* job = kestrova::gdi::job_of(hdc);
    if (!job) return SP_ERROR;
    job->open = false;
    job->in_page = false;
    job->pages.clear();
    return 1;
}
