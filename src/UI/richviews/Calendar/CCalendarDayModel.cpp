/*
 * Builds the date from the components through Calendar and keeps the day number as given.
 */
#include "CCalendarDayModel.h"

#include "Calendar.h"

CCalendarDayModel::CCalendarDayModel(int year, int month, int day)
    : m_date(Calendar::dateFromComponents(year, month, day)), m_day(day) {}
