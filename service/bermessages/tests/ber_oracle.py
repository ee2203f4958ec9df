#!/usr/bin/python3
"""Independent reader and writer of the channel messages, written with pyasn1 from the module.

  ber_oracle.py decode FILE   DER-decode an answer; print its fields, one item a line, and
                              "der ok" when every element keeps the DER rules (checked on
                              the bytes themselves: pyasn1's own encoder writes some negative
                              integers with a redundant leading octet).
  ber_oracle.py requests      print "NAME HEX" lines: requests in several BER encodings.
"""
import sys

from pyasn1.codec.ber import encoder as ber_encoder
from pyasn1.codec.der import decoder as der_decoder
from pyasn1.codec.der import encoder as der_encoder
from pyasn1.type import constraint, namedtype, tag, univ


def explicit(number, asn_type):
    return asn_type.subtype(
        explicitTag=tag.Tag(tag.tagClassContext, tag.tagFormatConstructed, number))


class MessageType(univ.Integer):
    subtypeSpec = univ.Integer.subtypeSpec + constraint.ValueRangeConstraint(0, 1)


class RequestCode(univ.Integer):
    subtypeSpec = univ.Integer.subtypeSpec + constraint.ValueRangeConstraint(0, 1)


class UUID(univ.OctetString):
    subtypeSpec = univ.OctetString.subtypeSpec + constraint.ValueSizeConstraint(36, 36)


class RequestMessage(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('messageType', MessageType()),
        namedtype.NamedType('requestCode', RequestCode()),
        namedtype.NamedType('requestId', UUID()))


class ReturnCode(univ.Integer):
    subtypeSpec = univ.Integer.subtypeSpec + constraint.ValueRangeConstraint(0, 2)


class FailureReason(univ.Integer):
    subtypeSpec = univ.Integer.subtypeSpec + constraint.ValueRangeConstraint(0, 11)


class Return(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('returnCode', ReturnCode()),
        namedtype.NamedType('failureReason', FailureReason()))


class BiometricSample(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('format', univ.OctetString()),
        namedtype.NamedType('data', univ.OctetString()))


class Position(univ.Integer):
    subtypeSpec = univ.Integer.subtypeSpec + constraint.ValueRangeConstraint(0, 15)


class UserFeedbackMessage(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.OptionalNamedType('biometricPosition', explicit(0, Position())),
        namedtype.NamedType('action', explicit(1, univ.Integer())),
        namedtype.OptionalNamedType('description', univ.OctetString()))


class UserFeedback(univ.SequenceOf):
    componentType = UserFeedbackMessage()


class BiometricQuality(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.OptionalNamedType('biometricPosition', explicit(0, Position())),
        namedtype.NamedType('score', explicit(1, univ.Integer())))


class Quality(univ.SequenceOf):
    componentType = BiometricQuality()


class BoundingBox(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('biometricPosition', Position()),
        namedtype.NamedType('startingColumn', univ.Integer()),
        namedtype.NamedType('startingLine', univ.Integer()),
        namedtype.NamedType('width', univ.Integer()),
        namedtype.NamedType('height', univ.Integer()))


class BoundingBoxes(univ.SequenceOf):
    componentType = BoundingBox()


class ResponseMessage(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('messageType', MessageType()),
        namedtype.NamedType('requestId', UUID()),
        namedtype.NamedType('return', Return()),
        namedtype.OptionalNamedType('biometricSample', BiometricSample()),
        namedtype.OptionalNamedType('userFeedback', explicit(0, UserFeedback())),
        namedtype.OptionalNamedType('quality', explicit(1, Quality())),
        namedtype.OptionalNamedType('biometricBoundingBoxes', explicit(2, BoundingBoxes())))


def text(octets):
    return bytes(octets).decode('latin-1')


def optional(record, name):
    item = record.getComponentByName(name)
    return str(int(item)) if item.isValue else '-'


def decode(path):
    with open(path, 'rb') as stream:
        data = stream.read()
    answer, rest = der_decoder.decode(data, asn1Spec=ResponseMessage())
    if rest:
        print('trailing %d' % len(rest))
    print('messageType %d' % int(answer['messageType']))
    print('requestId %s' % text(answer['requestId']))
    print('return %d %d' % (int(answer['return']['returnCode']),
                            int(answer['return']['failureReason'])))
    sample = answer.getComponentByName('biometricSample')
    if sample.isValue:
        payload = bytes(sample['data'])
        print('sample %s %d %d' % (text(sample['format']), len(payload),
                                   sum((i + 1) * b for i, b in enumerate(payload)) % (1 << 32)))
    feedback = answer.getComponentByName('userFeedback')
    if feedback.isValue:
        print('feedback %d' % len(feedback))
        for item in feedback:
            description = item.getComponentByName('description')
            print('  message %s %d %s' % (optional(item, 'biometricPosition'), int(item['action']),
                                          '[' + text(description) + ']' if description.isValue else '-'))
    quality = answer.getComponentByName('quality')
    if quality.isValue:
        print('quality %d' % len(quality))
        for item in quality:
            print('  score %s %d' % (optional(item, 'biometricPosition'), int(item['score'])))
    boxes = answer.getComponentByName('biometricBoundingBoxes')
    if boxes.isValue:
        print('boxes %d' % len(boxes))
        for item in boxes:
            print('  box %d %d %d %d %d' % tuple(int(item[name]) for name in (
                'biometricPosition', 'startingColumn', 'startingLine', 'width', 'height')))
    problem = der_problem(data, 0, len(data))
    print(problem if problem else 'der ok')


def der_problem(data, pos, end):
    """The first breach of the DER rules in data[pos:end], or None."""
    while pos < end:
        identifier = data[pos]
        pos += 1
        if identifier & 0x1f == 0x1f:
            return 'high tag number at %d' % pos
        if pos >= end:
            return 'no length at %d' % pos
        first = data[pos]
        pos += 1
        if first == 0x80:
            return 'indefinite length at %d' % pos
        if first < 0x80:
            length = first
        else:
            count = first & 0x7f
            octets = data[pos:pos + count]
            pos += count
            if len(octets) != count or octets[0] == 0:
                return 'length octets not minimal at %d' % pos
            length = int.from_bytes(octets, 'big')
            if length < 0x80:
                return 'long form for a short length at %d' % pos
        if pos + length > end:
            return 'element beyond its container at %d' % pos
        content = data[pos:pos + length]
        if identifier & 0x20:
            if identifier == 0x24:
                return 'constructed OCTET STRING at %d' % pos
            problem = der_problem(data, pos, pos + length)
            if problem:
                return problem
        elif identifier == 0x02:
            if not content:
                return 'empty INTEGER at %d' % pos
            if len(content) > 1 and ((content[0] == 0 and content[1] < 0x80) or
                                     (content[0] == 0xff and content[1] >= 0x80)):
                return 'INTEGER not minimal at %d' % pos
        pos += length
    return None


class RawRequestMessage(univ.Sequence):
    """The request without its constraints, so that refused values can be written too."""
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('messageType', univ.Integer()),
        namedtype.NamedType('requestCode', univ.Integer()),
        namedtype.NamedType('requestId', univ.OctetString()))


def request(message_type, code, identifier):
    value = RawRequestMessage()
    value['messageType'] = message_type
    value['requestCode'] = code
    value['requestId'] = identifier
    return value


def requests():
    """NAME HEX lines; a name ends in the expected outcome: _frame, _sample or _refusedN."""
    identifier = b'0123abcd-0000-4000-8000-0123456789ab'
    frame = request(0, 1, identifier)
    sample = request(0, 0, identifier)
    encodings = [
        ('der_frame', der_encoder.encode(frame)),
        ('der_sample', der_encoder.encode(sample)),
        ('indefinite_frame', ber_encoder.encode(frame, defMode=False)),
        ('chunked_frame', ber_encoder.encode(frame, maxChunkSize=5)),
        ('indefinite_chunked_sample', ber_encoder.encode(sample, defMode=False, maxChunkSize=7)),
        ('indefinite_answer_type_refused5', ber_encoder.encode(request(1, 1, identifier), defMode=False)),
        ('chunked_code2_refused5', ber_encoder.encode(request(0, 2, identifier), maxChunkSize=4)),
        ('indefinite_short_id_refused5', ber_encoder.encode(request(0, 1, identifier[:35]), defMode=False)),
        ('indefinite_wide_code_refused4', ber_encoder.encode(request(0, 1 << 40, identifier), defMode=False)),
    ]
    # Long-form lengths where the short form would do: BER allows them, DER does not.
    long_form = bytearray(der_encoder.encode(frame))
    long_form[1:2] = b'\x82\x00\x2c'
    encodings.append(('long_length_frame', bytes(long_form)))
    # An indefinite-length request missing its end-of-contents octets.
    encodings.append(('unterminated_refused4', ber_encoder.encode(frame, defMode=False)[:-2]))
    for name, octets in encodings:
        print('%s %s' % (name, octets.hex()))


if __name__ == '__main__':
    if sys.argv[1] == 'decode':
        decode(sys.argv[2])
    else:
        requests()
