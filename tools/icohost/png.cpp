#include "tools/icohost/png.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdio>

#include "tools/icohost/errors.h"
#include "tools/icohost/output_checks.h"

namespace vuzazo::icohost {
namespace {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  // Hands the raw slot to a call that fills it. Nothing already held is released first, so use it
  // once, on an empty pointer.
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

void check(HRESULT hr, const std::string& shown, const char* step) {
  if (SUCCEEDED(hr)) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(hr));
  throw HostFault("cannot write " + shown + " as PNG (" + step + " failed: " + code + ")");
}

// COM for the imaging codecs, once per process.
void startCom() {
  static bool started = false;
  if (started) return;
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // RPC_E_CHANGED_MODE means COM already runs on this thread in another mode, which is accepted.
  if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) check(hr, "a PNG", "CoInitializeEx");
  started = true;
}

// Encodes into `file`, or for standard output into `memory`, a stream on a
// global block whose bytes are then the whole PNG.
void encodePng(const FileArg& file, IStream* memory, uint32_t width, uint32_t height, const std::vector<uint8_t>& bgr,
               uint32_t stride) {
  ComPtr<IWICImagingFactory> factory;
  check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(factory.out())),
        file.shown, "the imaging factory");
  ComPtr<IWICStream> stream;
  check(factory->CreateStream(stream.out()), file.shown, "CreateStream");
  if (memory) {
    check(stream->InitializeFromIStream(memory), file.shown, "a stream in memory");
  } else {
    // The file is the one place the user can be at fault; it is worded as any
    // output that cannot be written is.
    const HRESULT opened = stream->InitializeFromFilename(file.path.c_str(), GENERIC_WRITE);
    if (FAILED(opened))
      cannotWrite(file, HRESULT_FACILITY(opened) == FACILITY_WIN32 ? writeRefusal(HRESULT_CODE(opened))
                                                                   : "the codec cannot open it");
  }
  ComPtr<IWICBitmapEncoder> encoder;
  check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out()), file.shown, "the PNG encoder");
  check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), file.shown, "Initialize");
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  check(encoder->CreateNewFrame(frame.out(), options.out()), file.shown, "CreateNewFrame");
  check(frame->Initialize(options.get()), file.shown, "the frame");
  check(frame->SetSize(width, height), file.shown, "SetSize");
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  check(frame->SetPixelFormat(&format), file.shown, "SetPixelFormat");
  if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
    throw HostFault("cannot write " + file.shown + " as PNG: the codec has no 24-bit format");
  check(frame->WritePixels(height, stride, static_cast<UINT>(bgr.size()), const_cast<BYTE*>(bgr.data())), file.shown,
        "WritePixels");
  check(frame->Commit(), file.shown, "committing the frame");
  check(encoder->Commit(), file.shown, "committing the file");
}

// Standard output is written once the PNG is whole, in one piece: a failure
// of the codec leaves nothing half-written there.
void writeToStandardOutput(uint32_t width, uint32_t height, const std::vector<uint8_t>& bgr, uint32_t stride) {
  const FileArg out = standardOutput();
  ComPtr<IStream> memory;
  check(CreateStreamOnHGlobal(nullptr, TRUE, memory.out()), out.shown, "CreateStreamOnHGlobal");
  encodePng(out, memory.get(), width, height, bgr, stride);
  HGLOBAL block = nullptr;
  check(GetHGlobalFromStream(memory.get(), &block), out.shown, "GetHGlobalFromStream");
  STATSTG stat = {};
  check(memory->Stat(&stat, STATFLAG_NONAME), out.shown, "the stream's size");
  const size_t size = static_cast<size_t>(stat.cbSize.QuadPart);
  const void* bytes = GlobalLock(block);
  if (!bytes) throw HostFault("cannot write - as PNG: the encoded bytes cannot be locked");
  // Binary: main set standard output so, and nothing else goes there.
  std::fflush(stdout);
  const size_t written = std::fwrite(bytes, 1, size, stdout);
  GlobalUnlock(block);
  if (written != size || std::fflush(stdout) != 0)
    throw InputError("cannot write - (standard output): it took " + std::to_string(written) + " of " +
                     std::to_string(size) + " bytes");
}

}  // namespace

void writePng(const FileArg& file, uint32_t width, uint32_t height, const std::vector<uint8_t>& bgr, uint32_t stride) {
  if (width == 0 || height == 0) throw HostFault("cannot write " + file.shown + " as PNG: the picture is empty");
  startCom();
  if (isStandardOutput(file)) {
    writeToStandardOutput(width, height, bgr, stride);
    return;
  }
  try {
    encodePng(file, nullptr, width, height, bgr, stride);
  } catch (const HostFault&) {
    // The codec's objects are gone by now, so a half-written file can go too.
    deleteFile(file);
    throw;
  }
}

void writePng(const FileArg& file, const IndexedImage& image) {
  // Rounds the row up to a multiple of 4 bytes: width 5 needs 15, and (15 + 3) & ~3 gives 16, so
  // one zero byte pads each row.
  const uint32_t stride = (image.width * 3 + 3) & ~3u;
  std::vector<uint8_t> bgr(static_cast<size_t>(stride) * image.height, 0);
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t index = image.at(x, y);
      // An index past the palette's end gets a default Rgb instead of an out-of-bounds read.
      const Rgb c = index < image.palette.size() ? image.palette[index] : Rgb{};
      uint8_t* p = &bgr[static_cast<size_t>(y) * stride + 3 * x];
      p[0] = c.blue;
      p[1] = c.green;
      p[2] = c.red;
    }
  }
  writePng(file, image.width, image.height, bgr, stride);
}

}  // namespace vuzazo::icohost
