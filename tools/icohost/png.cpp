#include "tools/icohost/png.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdio>

#include "tools/icohost/errors.h"

namespace icohost {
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
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

std::wstring widen(const std::string& text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(n > 0 ? n : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], n);
  wide.resize(wide.size() - 1);
  return wide;
}

void check(HRESULT hr, const std::string& path, const char* step) {
  if (SUCCEEDED(hr)) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(hr));
  throw HostError("cannot write " + path + " as PNG (" + step + " failed: " + code + ")");
}

// COM for the imaging codecs, once per process.
void startCom() {
  static bool started = false;
  if (started) return;
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) check(hr, "a PNG", "CoInitializeEx");
  started = true;
}

void encodePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& bgr,
               uint32_t stride) {
  ComPtr<IWICImagingFactory> factory;
  check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(factory.out())),
        path, "the imaging factory");
  ComPtr<IWICStream> stream;
  check(factory->CreateStream(stream.out()), path, "CreateStream");
  check(stream->InitializeFromFilename(widen(path).c_str(), GENERIC_WRITE), path, "opening the file");
  ComPtr<IWICBitmapEncoder> encoder;
  check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out()), path, "the PNG encoder");
  check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), path, "Initialize");
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  check(encoder->CreateNewFrame(frame.out(), options.out()), path, "CreateNewFrame");
  check(frame->Initialize(options.get()), path, "the frame");
  check(frame->SetSize(width, height), path, "SetSize");
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  check(frame->SetPixelFormat(&format), path, "SetPixelFormat");
  if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
    throw HostError("cannot write " + path + " as PNG: the codec has no 24-bit format");
  check(frame->WritePixels(height, stride, static_cast<UINT>(bgr.size()), const_cast<BYTE*>(bgr.data())), path,
        "WritePixels");
  check(frame->Commit(), path, "committing the frame");
  check(encoder->Commit(), path, "committing the file");
}

}  // namespace

void writePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& bgr,
              uint32_t stride) {
  if (width == 0 || height == 0) throw HostError("cannot write " + path + " as PNG: the picture is empty");
  startCom();
  try {
    encodePng(path, width, height, bgr, stride);
  } catch (const HostError&) {
    // The codec's objects are gone by now, so a half-written file can go too.
    DeleteFileA(path.c_str());
    throw;
  }
}

void writePng(const std::string& path, const IndexedImage& image) {
  const uint32_t stride = (image.width * 3 + 3) & ~3u;
  std::vector<uint8_t> bgr(static_cast<size_t>(stride) * image.height, 0);
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t index = image.at(x, y);
      const Rgb c = index < image.palette.size() ? image.palette[index] : Rgb{};
      uint8_t* p = &bgr[static_cast<size_t>(y) * stride + 3 * x];
      p[0] = c.blue;
      p[1] = c.green;
      p[2] = c.red;
    }
  }
  writePng(path, image.width, image.height, bgr, stride);
}

}  // namespace icohost
