#pragma once

class TFrmCali00;

// The three modes of the pupil list, set on a new form before it is run.
void setUpCalificar3(TFrmCali00* form);
void setUpCalificar6(TFrmCali00* form);
void setUpInformes6(TFrmCali00* form);
