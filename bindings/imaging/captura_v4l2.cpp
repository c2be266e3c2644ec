// Cameras through Video4Linux2: memory-mapped streaming of YUYV or RGB24 frames at the size the
// device agrees to. A grab waits at most two seconds for a frame.
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "bindings/imaging/captura.h"
#include "bindings/imaging/registro.h"

namespace imaging::interno {

namespace {

constexpr int kEsperaMs = 2000;
constexpr uint32_t kBuffers = 4;
constexpr int32_t kDispositivos = 64;

int Ioctl(int fd, unsigned long peticion, void* arg) {
  int r;
  do r = ::ioctl(fd, peticion, arg);
  while (r < 0 && errno == EINTR);
  return r;
}

class CamaraV4l2 : public Captura {
 public:
  ~CamaraV4l2() override {
    if (en_marcha_) {
      v4l2_buf_type tipo = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      Ioctl(fd_, VIDIOC_STREAMOFF, &tipo);
    }
    for (const Mapa& m : mapas_) ::munmap(m.inicio, m.largo);
    if (fd_ >= 0) ::close(fd_);
  }

  // Everything up to streaming; false with the reason.
  bool Abrir(const std::string& ruta, std::string* por_que) {
    ruta_ = ruta;
    fd_ = ::open(ruta.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return Falla(por_que, std::strerror(errno));
    v4l2_capability cap{};
    if (Ioctl(fd_, VIDIOC_QUERYCAP, &cap) < 0) return Falla(por_que, "not a video device");
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
      return Falla(por_que, "does not capture by streaming");
    if (!Formato(V4L2_PIX_FMT_YUYV) && !Formato(V4L2_PIX_FMT_RGB24))
      return Falla(por_que, "gives neither YUYV nor RGB24 frames");
    v4l2_requestbuffers req{};
    req.count = kBuffers;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(fd_, VIDIOC_REQBUFS, &req) < 0 || req.count == 0) return Falla(por_que, "no capture buffers");
    for (uint32_t i = 0; i < req.count; ++i) {
      v4l2_buffer b = Buffer(i);
      if (Ioctl(fd_, VIDIOC_QUERYBUF, &b) < 0) return Falla(por_que, "cannot query a capture buffer");
      void* p = ::mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
      if (p == MAP_FAILED) return Falla(por_que, "cannot map a capture buffer");
      mapas_.push_back({p, b.length});
      if (Ioctl(fd_, VIDIOC_QBUF, &b) < 0) return Falla(por_que, "cannot queue a capture buffer");
    }
    v4l2_buf_type tipo = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(fd_, VIDIOC_STREAMON, &tipo) < 0) return Falla(por_que, "cannot start streaming");
    en_marcha_ = true;
    return true;
  }

  int32_t Ancho() const override { return ancho_; }
  int32_t Alto() const override { return alto_; }

  bool Captar(Imagen* imagen) override {
    std::lock_guard<std::mutex> l(cerrojo_);
    v4l2_buffer b = Buffer(0);
    for (;;) {
      if (Ioctl(fd_, VIDIOC_DQBUF, &b) == 0) break;
      if (errno != EAGAIN) return Aviso(std::strerror(errno));
      pollfd p{fd_, POLLIN, 0};
      const int r = ::poll(&p, 1, kEsperaMs);
      if (r == 0) return Aviso("no frame within two seconds");
      if (r < 0 && errno != EINTR) return Aviso(std::strerror(errno));
    }
    bool ok =
        b.index < mapas_.size() && b.bytesused >= static_cast<uint32_t>(paso_) * static_cast<uint32_t>(alto_);
    if (ok) {
      imagen->ancho = ancho_;
      imagen->alto = alto_;
      imagen->rgb.resize(static_cast<size_t>(ancho_) * static_cast<size_t>(alto_) * 3);
      const uint8_t* datos = static_cast<const uint8_t*>(mapas_[b.index].inicio);
      if (yuyv_)
        DesdeYuyv(datos, paso_, imagen);
      else
        DesdeRgb24(datos, paso_, imagen);
    }
    Ioctl(fd_, VIDIOC_QBUF, &b);
    return ok || Aviso("short frame");
  }

 private:
  struct Mapa {
    void* inicio;
    size_t largo;
  };

  static v4l2_buffer Buffer(uint32_t i) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = i;
    return b;
  }
  // Asks for the pixel format at the device's current size; true when the device took it.
  bool Formato(uint32_t pixeles) {
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(fd_, VIDIOC_G_FMT, &f) < 0) return false;
    f.fmt.pix.pixelformat = pixeles;
    f.fmt.pix.field = V4L2_FIELD_NONE;
    if (Ioctl(fd_, VIDIOC_S_FMT, &f) < 0 || f.fmt.pix.pixelformat != pixeles) return false;
    const uint32_t minimo = f.fmt.pix.width * (pixeles == V4L2_PIX_FMT_YUYV ? 2u : 3u);
    if (f.fmt.pix.width == 0 || f.fmt.pix.height == 0 || f.fmt.pix.width > 65536 || f.fmt.pix.height > 65536)
      return false;
    ancho_ = static_cast<int32_t>(f.fmt.pix.width);
    alto_ = static_cast<int32_t>(f.fmt.pix.height);
    paso_ = static_cast<int32_t>(std::max(f.fmt.pix.bytesperline, minimo));
    yuyv_ = pixeles == V4L2_PIX_FMT_YUYV;
    return true;
  }
  static bool Falla(std::string* por_que, const char* texto) {
    if (por_que != nullptr) *por_que = texto;
    return false;
  }
  bool Aviso(const char* texto) const {
    Avisar("MdigGrab", ruta_ + ": " + texto);
    return false;
  }

  std::mutex cerrojo_;
  std::string ruta_;
  int fd_ = -1;
  bool en_marcha_ = false;
  bool yuyv_ = true;
  int32_t ancho_ = 0, alto_ = 0, paso_ = 0;
  std::vector<Mapa> mapas_;
};

}  // namespace

std::shared_ptr<Captura> CapturaV4l2(const std::string& dispositivo, std::string* por_que) {
  auto c = std::make_shared<CamaraV4l2>();
  if (!c->Abrir(dispositivo, por_que)) return nullptr;
  return c;
}

std::shared_ptr<Captura> PrimeraCamara() {
  for (int32_t i = 0; i < kDispositivos; ++i) {
    const std::string ruta = "/dev/video" + std::to_string(i);
    if (::access(ruta.c_str(), F_OK) != 0) continue;
    if (auto c = CapturaV4l2(ruta, nullptr)) return c;
  }
  return nullptr;
}

}  // namespace imaging::interno
