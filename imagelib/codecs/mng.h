#pragma once
// MNG and JNG animations through libmng, and single-frame MNG writing.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <unordered_set>

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageMNG : public PxImage {
 public:
  // The stream as libmng reads it (repeated sections are read once).
  class StreamReader;

  // What libmng's callbacks share with the codec; libmng carries its address
  // as the handle's user data.
  struct CallbackData {
    PxFile* file = nullptr;
    BYTE* canvas = nullptr;       // height rows of rowSize bytes, bottom row first, and one spare row
    BYTE* alphaCanvas = nullptr;  // height rows of width bytes, bottom row first, and one spare row
    void* thread = nullptr;       // no animation thread is ever started
    uint32_t delay = 0;           // the last wait libmng asked for, in milliseconds
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowSize = 0;
    int16_t bpp = 0;
    BYTE animation = 0;         // the stream holds more than one frame
    BYTE animationEnabled = 0;  // frame selection runs while this is 0
    float speed = 1.0f;
    int32_t transparentIndex = -1;
    RGBQUAD transparentColour{};

    // Decoding progress, seen by the callbacks.
    StreamReader* reader = nullptr;
    bool refreshed = false;     // libmng drew something since the last break
    uint64_t linesDrawn = 0;    // canvas lines handed to libmng in all
    uint64_t linesAllowed = 0;  // after these, drawing is stopped
    const char* failure = nullptr;  // our own reason for refusing a callback
    int32_t errorCode = 0;          // from libmng's error callback
    char errorText[256] = {};
  };

  PxImageMNG();
  ~PxImageMNG() override;
  PxImageMNG(const PxImageMNG&) = delete;
  PxImageMNG& operator=(const PxImageMNG&) = delete;

  bool Decode(PxFile* hFile);
  bool Decode(FILE* hFile);
  bool Encode(PxFile* hFile);
  // Opens the path and decodes from it.
  bool Load(const char* path);

  // Plays a decoded animation on: true when libmng drew another frame,
  // which is then the picture.
  bool Resume();
  // Playback speed, held between 0.1 and 10.
  void SetSpeed(float speed);
  float GetSpeed() const { return m_Data.speed; }
  const CallbackData& GetCallbackData() const { return m_Data; }

 private:
  // Copies the canvas and its alpha into the picture, creating it when needed.
  bool TakeCanvas();
  // Checks a result of mng_readdisplay or mng_display_resume and counts the
  // frame libmng drew; false with a text on an error.
  bool AfterDisplayCall(int32_t result, int32_t& frames);
  void SetLibraryError(const char* fallback);
  // Opens the libmng handle on m_Data; false with a text when it cannot.
  bool StartLibrary();
  void ReleaseLibrary();

  void* m_Handle = nullptr;  // mng_handle
  CallbackData m_Data;
  std::unique_ptr<StreamReader> m_Reader;
  std::unordered_set<void*> m_Blocks;  // what libmng holds of the C heap
};
