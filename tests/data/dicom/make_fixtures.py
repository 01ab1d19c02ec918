#!/usr/bin/env python3
"""Writes the DICOM fixtures of the reader tests with pydicom, an independent writer.

Usage: make_fixtures.py <output folder>

Files:
  implicit_le.dcm   implicit VR little endian: most VRs, nested sequences of defined and
                    undefined length, a private sequence of undefined length, a public tag that
                    the reader's dictionary does not hold, native pixel data
  explicit_le.dcm   the same data set in explicit VR little endian, plus the VRs that only an
                    explicit encoding can carry (UC, UR, OD, OF, OL, UN, OB)
  explicit_be.dcm   the explicit twin in big endian
  encaps_bot.dcm    JPEG baseline syntax, 3 frames, a Basic Offset Table, 2 fragments per frame
  encaps_nobot.dcm  1 frame in 3 fragments, empty Basic Offset Table
  encaps_nobot_frames.dcm  3 frames, one fragment each, empty Basic Offset Table
  native_ob8.dcm    8-bit native pixel data as OB whose last byte is 0, and an OB value of odd
                    length that the writer pads with a zero byte
"""
import os
import struct
import sys

from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.encaps import encapsulate
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRBigEndian, ExplicitVRLittleEndian, ImplicitVRLittleEndian, JPEGBaseline8Bit


def undefined(ds, keyword_or_tag):
    """Marks a sequence and its items to be written with undefined lengths."""
    elem = ds[keyword_or_tag]
    elem.is_undefined_length = True
    for item in elem.value:
        item.is_undefined_length_sequence_item = True


def code_item(value, meaning):
    item = Dataset()
    item.CodeValue = value
    item.CodingSchemeDesignator = "DCM"
    item.CodeMeaning = meaning
    return item


def common_data_set():
    ds = Dataset()
    ds.SpecificCharacterSet = "ISO_IR 100"
    ds.ImageType = ["ORIGINAL", "PRIMARY", "AXIAL"]
    ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    ds.SOPInstanceUID = "1.2.826.0.1.3680043.8.498.12345"
    ds.StudyDate = "20240229"
    ds.AcquisitionDateTime = "20240229103000.5"
    ds.StudyTime = "103000.123456"
    ds.AccessionNumber = "ACC1"
    ds.RetrieveAETitle = "ARCHIVE"
    ds.Modality = "IO"
    ds.InstitutionAddress = "Main Street 1"
    ds.ReferringPhysicianName = "Smith^Anna\\Jones^Bob"
    # Nested sequences: the outer one of undefined length with undefined-length items, the inner
    # one of defined length.
    outer = Dataset()
    outer.ReferencedSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    outer.ReferencedSOPInstanceUID = "1.2.3.4.5"
    outer.AnatomicRegionSequence = Sequence([code_item("T-D1000", "Upper jaw")])
    second = Dataset()
    second.ReferencedSOPInstanceUID = "1.2.3.4.6"
    ds.ReferencedImageSequence = Sequence([outer, second])
    undefined(ds, "ReferencedImageSequence")
    ds.PatientName = "Doe^John"
    ds.PatientID = "P-0001"
    ds.PatientAge = "042Y"
    ds.PatientWeight = "72.5"
    ds.AdditionalPatientHistory = "Line one, line two"
    # A private sequence of undefined length: implicit-VR data gives it no VR (UN).
    block = ds.private_block(0x0029, "ORBENTA TEST", create=True)
    inner = Dataset()
    inner.PatientID = "INNER"
    inner.Rows = 7
    block.add_new(0x10, "SQ", Sequence([inner, Dataset()]))
    undefined(ds, block.get_tag(0x10))
    block.add_new(0x11, "LO", "private text")
    ds.PhysicalDeltaX = 0.125
    ds.TableOfParameterValues = [1.5, -2.25]
    ds.ReferencePixelX0 = -5
    ds.RegionFlags = 4000000000
    ds.InstanceNumber = "42"
    ds.FrameIncrementPointer = 0x00280010
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.Rows = 4
    ds.Columns = 4
    ds.PixelSpacing = ["0.1", "0.2"]
    ds.BitsAllocated = 16
    ds.BitsStored = 12
    ds.HighBit = 11
    ds.PixelRepresentation = 0
    ds.PixelIntensityRelationshipSign = -1
    ds.WindowCenter = ["2048", "1024"]
    ds.RedPaletteColorLookupTableData = struct.pack("<4H", 0, 100, 200, 65535)
    ds.ContentSequence = Sequence([code_item("T-1", "Tooth"), code_item("T-2", "Root")])
    ds.TextValue = "Unlimited text"
    # A public tag no dictionary holds: implicit VR leaves it as bytes (UN).
    ds.add_new(0x0070EEEE, "LO", "unknown attribute")
    # Sequences of defined length that implicit VR can only reach through the dictionary.
    ds.ReferencedSOPSequence = Sequence([code_item("R-1", "Reference")])
    other_id = Dataset()
    other_id.PatientID = "OTHER-7"
    other_id.TypeOfPatientID = "TEXT"
    ds.OtherPatientIDsSequence = Sequence([other_id])
    # A public attribute unknown to the reader's dictionary: the functional groups, of undefined
    # length, with a nested sequence that is unknown too.
    measures = Dataset()
    measures.PixelSpacing = ["0.05", "0.05"]
    group = Dataset()
    group.PixelMeasuresSequence = Sequence([measures])
    undefined(group, "PixelMeasuresSequence")
    ds.SharedFunctionalGroupsSequence = Sequence([group])
    undefined(ds, "SharedFunctionalGroupsSequence")
    ds.PixelData = struct.pack("<16H", *range(0, 1600, 100))
    return ds


def explicit_only(ds):
    ds.add_new(0x00081190, "UR", "http://archive.example/wado?study=1")
    ds.add_new(0x00400031, "UT", "Unlimited\\text")  # not split by pydicom, split by the reader
    ds.add_new(0x0018937F, "UC", "Unlimited characters")
    ds.add_new(0x00660016, "OF", struct.pack("<3f", 1.0, 2.5, -3.0))
    ds.add_new(0x00701A07, "OD", struct.pack("<2d", 1.0, -0.5))
    ds.add_new(0x00660040, "OL", struct.pack("<2I", 1, 2))
    block = ds.private_block(0x0029, "ORBENTA TEST", create=False)
    block.add_new(0x12, "OB", b"abc")
    block.add_new(0x13, "UN", b"\x01\x02\x03\x04")
    return ds


def save(ds, path, syntax, little, implicit):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = ds.SOPClassUID
    meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
    meta.TransferSyntaxUID = syntax
    ds.file_meta = meta
    ds.preamble = b"\0" * 128
    ds.is_little_endian = little
    ds.is_implicit_VR = implicit
    ds.save_as(path, write_like_original=False)


def encapsulated(path, frames, fragments, bot):
    ds = Dataset()
    ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    ds.SOPInstanceUID = "1.2.826.0.1.3680043.8.498.99"
    ds.PatientName = "Frames^Many"
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.NumberOfFrames = str(len(frames))
    ds.Rows = 8
    ds.Columns = 8
    ds.BitsAllocated = 8
    ds.BitsStored = 8
    ds.HighBit = 7
    ds.PixelRepresentation = 0
    ds.PixelData = encapsulate(frames, fragments_per_frame=fragments, has_bot=bot)
    ds["PixelData"].is_undefined_length = True
    ds["PixelData"].VR = "OB"
    save(ds, path, JPEGBaseline8Bit, True, False)


def native_ob8(path):
    ds = Dataset()
    ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    ds.SOPInstanceUID = "1.2.826.0.1.3680043.8.498.100"
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.Rows = 32
    ds.Columns = 32
    ds.BitsAllocated = 8
    ds.BitsStored = 8
    ds.HighBit = 7
    ds.PixelRepresentation = 0
    block = ds.private_block(0x0029, "ORBENTA TEST", create=True)
    block.add_new(0x12, "OB", b"abc")
    ds.PixelData = bytes((i * 13 + 1) % 256 for i in range(1023)) + b"\0"
    ds["PixelData"].VR = "OB"
    save(ds, path, ExplicitVRLittleEndian, True, False)


def frame(seed, size):
    return bytes((seed * 31 + i * 7) % 251 for i in range(size))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    save(common_data_set(), os.path.join(out, "implicit_le.dcm"), ImplicitVRLittleEndian, True, True)
    save(explicit_only(common_data_set()), os.path.join(out, "explicit_le.dcm"), ExplicitVRLittleEndian, True, False)
    save(explicit_only(common_data_set()), os.path.join(out, "explicit_be.dcm"), ExplicitVRBigEndian, False, False)
    encapsulated(os.path.join(out, "encaps_bot.dcm"), [frame(1, 40), frame(2, 64), frame(3, 18)], 2, True)
    encapsulated(os.path.join(out, "encaps_nobot.dcm"), [frame(4, 90)], 3, False)
    encapsulated(os.path.join(out, "encaps_nobot_frames.dcm"), [frame(5, 20), frame(6, 30), frame(7, 12)], 1, False)
    native_ob8(os.path.join(out, "native_ob8.dcm"))


if __name__ == "__main__":
    main()
