/*
 * Fills the records that DelayPanel builds its pages from, where captions, ranges and channel
 * counts must agree, since the panel picks a column's length conversion by caption and its range
 * by position.
 */
#include "gui/chain/delaypanelconfig.h"

#include "model/names.h"

DelayPanelConfig DelayPanelConfig::InputDelay()
{
    DelayPanelConfig c;
    c.title = "Input delays";
    c.speedOfSound = true;
    c.needsSampleRate = true;
    c.firstId = 6399;
    c.unitNames = {"Milliseconds", "Metres", "Feet"};
    c.channelCount = 4;
    c.firstChannel = 'A';
    c.delayName = kNameDelay;
    c.channelPaths = kPathIn;
    c.labelPaths = kPathLocalIoInLabel;
    c.ranges[0] = {1500.0, 0.01, 2};
    c.ranges[1] = {550.0, 0.01, 2};
    c.ranges[2] = {1800.0, 0.01, 2};
    return c;
}

DelayPanelConfig DelayPanelConfig::OutputDelay()
{
    // Starts from the input record, so its units, ranges, delay element and speed-of-sound setting
    // carry over when changed there.
    DelayPanelConfig c = InputDelay();
    c.title = "Output delays";
    c.needsSampleRate = false;
    c.firstId = 6499;
    c.channelCount = 8;
    c.firstChannel = '1';
    c.channelPaths = kPathOut;
    c.labelPaths = kPathLocalIoOutLabel;
    return c;
}

DelayPanelConfig DelayPanelConfig::DriverAlignment()
{
    DelayPanelConfig c;
    c.title = "Driver alignment";
    c.speedOfSound = false;
    c.needsSampleRate = false;
    c.firstId = 6599;
    c.unitNames = {"Milliseconds", "Centimetres", "Inches"};
    c.channelCount = 8;
    c.firstChannel = '1';
    c.delayName = kNameDrvAlign;
    c.channelPaths = kPathOut;
    c.labelPaths = kPathLocalIoOutLabel;
    // The three limits are one distance: 30 ms at 343 m/s is 10.29 m, thus 1029 cm or about 405.12
    // inches.
    c.ranges[0] = {30.0, 0.001, 3};
    c.ranges[1] = {1029.0, 0.1, 1};
    c.ranges[2] = {405.12, 0.1, 1};
    return c;
}
