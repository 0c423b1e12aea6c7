max: 30.000000take_1+
14.000000take_2+
16.000000take_3+
9.000000take_4+
24.000000take_5+
18.000000take_6+
11.000000take_7+
20.000000take_8;
load:35.000000take_1+
12.000000take_2+
21.000000take_3+
8.000000take_4+
30.000000take_5+
25.000000take_6+
10.000000take_7+
18.000000take_8<=100.000000;
count:take_1+
take_2+
take_3+
take_4+
take_5+
take_6+
take_7+
take_8<=5.000000;
take_1<=1;
take_2<=1;
take_3<=1;
take_4<=1;
take_5<=1;
take_6<=1;
take_7<=1;
take_8<=1;
int take_1;
int take_2;
int take_3;
int take_4;
int take_5;
int take_6;
int take_7;
int take_8;
