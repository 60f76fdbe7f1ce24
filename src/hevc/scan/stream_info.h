// What a stream-header parser has found out about a video stream.
#pragma once

// Every field is 32 bits except the frame rate. A default-constructed record is clear.
struct StreamInfo {
    int width = 0;           // luma samples, after cropping
    int height = 0;          // luma samples, after cropping
    double frameRate = 0.0;  // frames per second
    int bitDepthLuma = 0;
    int bitDepthChroma = 0;
    int hasSampleAspect = 0;  // 1: sarWidth and sarHeight are valid
    int sarWidth = 0;
    int sarHeight = 0;
    int hasPictureAspect = 0;  // 1: pictureAspectX and pictureAspectY are valid
    int pictureAspectX = 0;
    int pictureAspectY = 0;
    int bitRate = 0;  // bits per second
    int interlaced = 0;
    // Set to 0 and 1 by the H.265 scanner; nothing reads them.
    int reserved1 = 0;
    int reserved2 = 0;
    int profile = 0;  // H.265: general_profile_idc
    int level = 0;    // H.265: general_level_idc
};
