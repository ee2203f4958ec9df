// Plain records held in the message lists, copied by value. UserFeedbackMessage,
// BiometricQuality and BiometricBoundingBox are also the list elements of the BER messages.
#pragma once

#include <string>

struct VideoFormat {
  int m_videoFormatId;
  int m_modality;           // ModalityType
  int m_biometricPosition;  // position of the frame type
  int m_size;               // SizeType
  std::string m_pixelFormat;
  std::string m_pixelResolution;
  int m_samplingMode;  // live sampling mode of the format; not written to XML
};

struct SampleFormat {
  int m_formatId;
  int m_sampleFormatId;  // FormatType
  int m_views;
  int m_size;  // SizeType
  std::string m_pixelResolution;
  int m_samplingMode;  // direct sampling mode of the format; not written to XML
};

struct UserFeedbackMessage {
  int m_biometricPosition;
  int m_action;               // ActionType
  const char* m_description;  // not owned; null = no description
};

struct BiometricQuality {
  int m_biometricPosition;  // 0 = none given
  int m_score;
};

struct BiometricBoundingBox {
  int m_biometricPosition;
  int m_startingColumn;
  int m_startingLine;
  int m_width;
  int m_height;
};

struct LedState {
  bool m_enabled;
  int m_colour;  // ColorType, 0 when not given
  int m_blink;   // SWITCH_NOT_GIVEN, SWITCH_DISABLED (false) or SWITCH_ENABLED (true)
};
